# The unit tests of the shipped 32-bit build: its compiler and flags, but the posix thread model,
# as GoogleTest needs std::mutex. The code generation of core/ and form/ is the same.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-i686.cmake)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
