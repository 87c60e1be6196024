#!/bin/sh
# Runs a Windows test program under wine64 in the shared WoW64 prefix, with code page 1251.
VARNITZ_ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$VARNITZ_ROOT/scripts/wine_session.sh"
wine_session_prefix wow64 || exit 1
exec "$WINE64" "$@"
