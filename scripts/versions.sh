#!/bin/sh
# The versions of the tools the build and the tests use, one line each (after scripts/setup.sh).
first() { "$@" 2>/dev/null | head -n 1; }
echo "release:    Debian $(cat /etc/debian_version)"
echo "cmake:      $(first cmake --version)"
echo "gcc:        $(first gcc --version)"
echo "mingw-w64:  $(first i686-w64-mingw32-g++-win32 --version) (package $(dpkg-query -W -f='${Version}' gcc-mingw-w64-i686-win32 2>/dev/null))"
echo "binutils:   $(first i686-w64-mingw32-ld --version) (package $(dpkg-query -W -f='${Version}' binutils-mingw-w64-i686 2>/dev/null))"
echo "runtime:    mingw-w64 $(dpkg-query -W -f='${Version}' mingw-w64-common 2>/dev/null)"
for c in /usr/bin/clang-[0-9]*; do
    [ -x "$c" ] && echo "clang:      $(first "$c" --version)"
done
echo "wine:       $(first /usr/lib/wine/wine64 --version)"
echo "qemu:       $(first "$(command -v qemu-i386 || command -v qemu-i386-static)" --version)"
echo "python3:    $(first /usr/bin/python3 --version)"
echo "node:       $(first node --version), npm $(first npm --version)"
echo "chromium:   $(first chromium --version)"
echo "firefox:    $(first firefox-esr --version)"
echo "webkitgtk:  $(dpkg-query -W -f='${Version}' libwebkit2gtk-4.1-0 2>/dev/null || echo '?')"
