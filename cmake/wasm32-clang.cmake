# core/ and form/ for the browser: clang (cmake/clang.cmake) to WebAssembly, no C library
# (web/module/ has the few functions they call).
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
include("${CMAKE_CURRENT_LIST_DIR}/clang.cmake")
set(CMAKE_C_COMPILER "${VARNITZ_CLANG}")
set(CMAKE_CXX_COMPILER "${VARNITZ_CLANGXX}")
set(CMAKE_C_COMPILER_TARGET wasm32-unknown-unknown)
set(CMAKE_CXX_COMPILER_TARGET wasm32-unknown-unknown)
set(CMAKE_AR "${VARNITZ_LLVM_AR}")
set(CMAKE_RANLIB "${VARNITZ_LLVM_RANLIB}")
# Nothing links before the module itself, which brings its own runtime.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
# Freestanding: no system headers, the module's own few instead; no exceptions and no type
# information (nothing to support them); memory.fill and memory.copy for memset and memcpy.
set(VARNITZ_WASM_INCLUDE "${CMAKE_CURRENT_LIST_DIR}/../web/module/include")
set(CMAKE_CXX_FLAGS_INIT
    "-ffreestanding -nostdlibinc -nostdinc++ -isystem ${VARNITZ_WASM_INCLUDE} -fno-exceptions -fno-rtti -mbulk-memory -Wno-unused-command-line-argument")
