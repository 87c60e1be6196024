#!/bin/sh
# Runs a Windows test program under wine64 in the shared WoW64 prefix, with code page 1251.
# The prefix's lock (shared) is held while this script runs, and neither wine64 nor the wineserver
# it may start holds it (scripts/wine_session.sh). wine64 dies with this script (a test's timeout
# kills it).
VARNITZ_ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$VARNITZ_ROOT/scripts/wine_session.sh"
wine_session_prefix wow64 || exit 1
setpriv --pdeathsig KILL "$WINE64" "$@"
