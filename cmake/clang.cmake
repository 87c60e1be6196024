# The one clang of the fuzzers and the WebAssembly module: the release's own version, as
# scripts/clang_version.sh names it and scripts/setup.sh installs it, with every tool they use (Debian
# names them clang-N, clang++-N, llvm-ar-N, llvm-ranlib-N; lld-N brings wasm-ld).
# -DVARNITZ_CLANG_VERSION=N takes another one.
#   include(clang.cmake) -> VARNITZ_CLANG_VERSION, VARNITZ_CLANG, VARNITZ_CLANGXX, VARNITZ_LLVM_AR,
#                           VARNITZ_LLVM_RANLIB
include_guard(GLOBAL)

function(varnitz_clang_complete version result)
    set(complete TRUE)
    foreach(tool clang clang++ llvm-ar llvm-ranlib)
        if(NOT EXISTS "/usr/bin/${tool}-${version}")
            set(complete FALSE)
        endif()
    endforeach()
    if(NOT EXISTS "/usr/lib/llvm-${version}/bin/wasm-ld")
        set(complete FALSE)
    endif()
    set(${result} ${complete} PARENT_SCOPE)
endfunction()

if(NOT VARNITZ_CLANG_VERSION)
    execute_process(COMMAND "${CMAKE_CURRENT_LIST_DIR}/../scripts/clang_version.sh"
        OUTPUT_VARIABLE version OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR NOT version MATCHES "^[0-9]+$")
        message(FATAL_ERROR "scripts/clang_version.sh names no clang (\"${version}\"); scripts/setup.sh "
                            "updates the package lists and installs it")
    endif()
    set(VARNITZ_CLANG_VERSION ${version} CACHE STRING "The version of clang for the fuzzers and WebAssembly")
endif()

varnitz_clang_complete(${VARNITZ_CLANG_VERSION} complete)
if(NOT complete)
    message(FATAL_ERROR "clang ${VARNITZ_CLANG_VERSION} lacks one of clang, clang++, llvm-ar, llvm-ranlib or "
                        "wasm-ld; scripts/setup.sh installs them")
endif()
set(VARNITZ_CLANG "/usr/bin/clang-${VARNITZ_CLANG_VERSION}")
set(VARNITZ_CLANGXX "/usr/bin/clang++-${VARNITZ_CLANG_VERSION}")
set(VARNITZ_LLVM_AR "/usr/bin/llvm-ar-${VARNITZ_CLANG_VERSION}")
set(VARNITZ_LLVM_RANLIB "/usr/bin/llvm-ranlib-${VARNITZ_CLANG_VERSION}")
