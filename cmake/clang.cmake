# The one clang of the fuzzers and the WebAssembly module: the newest version installed with every
# tool they use (Debian names them clang-N, clang++-N, llvm-ar-N, llvm-ranlib-N; lld-N brings
# wasm-ld). scripts/setup.sh installs the release's own version: 14 on Debian 12, 19 on Debian 13.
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
    file(GLOB candidates LIST_DIRECTORIES FALSE /usr/bin/clang-[0-9]*)
    set(newest 0)
    foreach(candidate IN LISTS candidates)
        get_filename_component(name "${candidate}" NAME)
        if(name MATCHES "^clang-([0-9]+)$")
            set(version "${CMAKE_MATCH_1}")
            varnitz_clang_complete(${version} complete)
            if(complete AND version GREATER newest)
                set(newest ${version})
            endif()
        endif()
    endforeach()
    if(newest EQUAL 0)
        message(FATAL_ERROR "No complete clang found (clang-N, clang++-N, llvm-ar-N, llvm-ranlib-N "
                            "and lld-N's wasm-ld); scripts/setup.sh installs them")
    endif()
    set(VARNITZ_CLANG_VERSION ${newest} CACHE STRING "The version of clang for the fuzzers and WebAssembly")
endif()

varnitz_clang_complete(${VARNITZ_CLANG_VERSION} complete)
if(NOT complete)
    message(FATAL_ERROR "clang ${VARNITZ_CLANG_VERSION} lacks one of clang++, llvm-ar, llvm-ranlib or wasm-ld")
endif()
set(VARNITZ_CLANG "/usr/bin/clang-${VARNITZ_CLANG_VERSION}")
set(VARNITZ_CLANGXX "/usr/bin/clang++-${VARNITZ_CLANG_VERSION}")
set(VARNITZ_LLVM_AR "/usr/bin/llvm-ar-${VARNITZ_CLANG_VERSION}")
set(VARNITZ_LLVM_RANLIB "/usr/bin/llvm-ranlib-${VARNITZ_CLANG_VERSION}")
