# core/ and form/ with their tests as 32-bit Linux programs: the shipped program's x87 arithmetic.
# They run on the processor where the kernel runs 32-bit programs, through QEMU user emulation where
# it cannot (binfmt_misc, see scripts/setup.sh and scripts/x86_32.sh).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT -m32)
set(CMAKE_CXX_FLAGS_INIT -m32)
set(CMAKE_EXE_LINKER_FLAGS_INIT -m32)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -m32)
