# The release ZIP of the shipped 32-bit program: Dorvel.exe and a Russian readme.txt.
#   cmake --build --preset win32 --target package_zip   ->  build/win32/Varnitz-1.1.zip
# The same sources give the same bytes (tests/release/check_reproducible.sh checks it).
if(NOT CMAKE_SIZEOF_VOID_P EQUAL 4)
    return()  # the 64-bit build is for testing only; nothing of it is shipped
endif()

# Debian's own interpreter first: its zlib is the one the reproducibility check was made with.
find_program(VARNITZ_PYTHON3 NAMES python3 HINTS /usr/bin REQUIRED)

# The release's version, from project(): in the ZIP's name and in the readme's first line.
set(VARNITZ_RELEASE_VERSION "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}")
set(VARNITZ_PACKAGE_NAME "Varnitz-${VARNITZ_RELEASE_VERSION}")
# The date of every entry: the release's, never the build's.
set(VARNITZ_RELEASE_DATE "2026-12-11T00:00:00")

set(zip "${CMAKE_BINARY_DIR}/${VARNITZ_PACKAGE_NAME}.zip")
set(make_zip "${CMAKE_SOURCE_DIR}/packaging/make_zip.py")
set(readme "${CMAKE_BINARY_DIR}/readme-ru.txt")
configure_file("${CMAKE_SOURCE_DIR}/packaging/readme-ru.txt.in" "${readme}" @ONLY)
# The readme's name stays ASCII: the ZIP folders of Windows XP and 7 read entry names in the
# OEM code page and would garble a Cyrillic one.
add_custom_command(
    OUTPUT "${zip}"
    COMMAND "${VARNITZ_PYTHON3}" "${make_zip}"
            --output "${zip}" --date "${VARNITZ_RELEASE_DATE}"
            --file "Dorvel.exe=$<TARGET_FILE:Dorvel>"
            --text "readme.txt=${readme}"
    DEPENDS Dorvel "${make_zip}" "${readme}"
    COMMENT "Packing ${VARNITZ_PACKAGE_NAME}.zip"
    VERBATIM)
add_custom_target(package_zip DEPENDS "${zip}")

# The same form as a web page, varnitz.html, and the site that serves it as an app, beside the ZIP:
#   cmake --build --preset win32 --target package_web   ->  build/win32/varnitz.html, build/win32/varnitz-site/
# A native build of the web project (the host's compiler for its layout tool, clang for the
# WebAssembly module), kept inside this build's folder.
include(ExternalProject)
set(web_build "${CMAKE_BINARY_DIR}/web")
ExternalProject_Add(varnitz_web_build
    SOURCE_DIR "${CMAKE_SOURCE_DIR}"
    BINARY_DIR "${web_build}"
    CMAKE_ARGS -DVARNITZ_WEB=ON -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=Release
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target varnitz_page
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    EXCLUDE_FROM_ALL ON)
add_custom_target(package_web
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${web_build}/varnitz.html" "${CMAKE_BINARY_DIR}/varnitz.html"
    COMMAND ${CMAKE_COMMAND} -E rm -rf "${CMAKE_BINARY_DIR}/varnitz-site"
    COMMAND ${CMAKE_COMMAND} -E copy_directory "${web_build}/site" "${CMAKE_BINARY_DIR}/varnitz-site"
    DEPENDS varnitz_web_build
    BYPRODUCTS "${CMAKE_BINARY_DIR}/varnitz.html"
    COMMENT "varnitz.html and its site, varnitz-site/, beside the ZIP"
    VERBATIM)
