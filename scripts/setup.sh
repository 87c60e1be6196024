#!/bin/sh
# Installs everything the build and the tests need on Debian 12 or 13, without asking.
# Safe to run again: it only adds what is missing.
set -eu

if [ "$(id -u)" -ne 0 ]; then
    exec sudo -E "$0" "$@"
fi

export DEBIAN_FRONTEND=noninteractive

PACKAGES="
cmake ninja-build make ccache g++ g++-multilib
googletest libgtest-dev libgmock-dev libbenchmark-dev
g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64
wine64 wine32:i386 fonts-wine
xvfb imagemagick x11-utils locales
python3 python3-pefile zip unzip file procps
shellcheck clang-format black
chromium nodejs firefox-esr webkit2gtk-driver xdotool
"

if ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
    NEED_UPDATE=1
fi

# clang, llvm and lld for the fuzzers and the WebAssembly module: the release's own version
# (scripts/clang_version.sh, which cmake/clang.cmake asks as well).
clang=$("$(dirname "$0")/clang_version.sh") || true
if [ -z "$clang" ]; then
    apt-get update -q
    NEED_UPDATE=0
    clang=$("$(dirname "$0")/clang_version.sh") || true
fi
[ -n "$clang" ] || { echo "setup: the package lists name no clang" >&2; exit 1; }
PACKAGES="$PACKAGES clang-$clang libclang-rt-$clang-dev llvm-$clang lld-$clang"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
        missing="$missing $p"
    fi
done
if [ -n "$missing" ] || [ "${NEED_UPDATE:-0}" = 1 ]; then
    apt-get update -q
fi
if [ -n "$missing" ]; then
    # shellcheck disable=SC2086 # the packages, a word each
    apt-get install -y -q --no-install-recommends $missing
fi

# The browser tests' npm packages (playwright-core for Chromium, ws for Firefox's WebDriver BiDi),
# exactly as tests/web/package-lock.json pins them.
# npm comes with some builds of nodejs and separately with Debian's.
if ! command -v npm >/dev/null 2>&1; then
    apt-get install -y -q --no-install-recommends npm
fi
# They belong to whoever runs the tests: a user who came in through sudo gets them as their own.
web_tests="$(cd "$(dirname "$0")/.." && pwd)/tests/web"
as_user=
if [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
    as_user="sudo -u $SUDO_USER -H"
fi
if ! cmp -s "$web_tests/package-lock.json" "$web_tests/node_modules/.varnitz-installed-lock.json"; then
    (cd "$web_tests" && $as_user npm ci --no-audit --no-fund --loglevel=error &&
        $as_user cp package-lock.json node_modules/.varnitz-installed-lock.json)
fi

# Wine takes its ANSI code page from the locale: Russian gives 1251, the program's own; the code
# page walk (tests/e2e/codepage_walk.sh) also runs under English (1252), Latvian (1257) and
# Georgian, which Windows keeps in Unicode only (UTF-8).
missing_locale=
for name in ru_RU en_US lv_LV ka_GE; do
    if ! locale -a 2>/dev/null | grep -qi "^$name\.utf-\?8\$"; then
        sed -i "s/^# *\($name.UTF-8 UTF-8\)/\1/" /etc/locale.gen
        grep -q "^$name.UTF-8 UTF-8" /etc/locale.gen || echo "$name.UTF-8 UTF-8" >> /etc/locale.gen
        missing_locale=1
    fi
done
[ -z "$missing_locale" ] || locale-gen

# 32-bit programs (the linux-i686 tests, 32-bit Wine and the shipped exe in it) run on the processor
# where the kernel runs them itself, through QEMU user emulation where it cannot (scripts/x86_32.sh).
# binfmt_misc is the whole machine's: in a system of scripts/test_on_debian.sh
# (VARNITZ_BINFMT_OF_HOST=1) the host has set it up, where the host needs it, and it is left alone.
. "$(dirname "$0")/x86_32.sh"
x86_32_qemu_install
if [ -n "${VARNITZ_BINFMT_OF_HOST:-}" ]; then
    why="binfmt_misc is the host's, as scripts/test_on_debian.sh left it"
else
    why=$(x86_32_binfmt)
fi
case $(x86_32_how) in
    processor) echo "setup: 32-bit programs run on the processor: $why" ;;
    qemu) echo "setup: 32-bit programs run through QEMU user emulation: $why" ;;
    *) echo "setup: 32-bit programs cannot run: $why, and QEMU could not be registered" >&2 ;;
esac
