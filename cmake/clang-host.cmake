# The host's clang (cmake/clang.cmake) for the libFuzzer targets.
include("${CMAKE_CURRENT_LIST_DIR}/clang.cmake")
set(CMAKE_C_COMPILER "${VARNITZ_CLANG}")
set(CMAKE_CXX_COMPILER "${VARNITZ_CLANGXX}")
