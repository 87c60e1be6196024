#!/bin/sh
# The one clang of the fuzzers and the WebAssembly module, for scripts/setup.sh (which installs
# it, with its llvm and lld) and cmake/clang.cmake (which builds with it): the release's own
# version, the one its package "clang" depends on, or else the newest clang-N its package lists
# have. Prints N; status 1 when the lists name no clang (apt-get update first). apt-cache speaks
# English here whatever the locale: its "Depends:" is what is read.
LC_ALL=C apt-cache depends clang 2>/dev/null | sed -n 's/^ *Depends: clang-\([0-9][0-9]*\)$/\1/p' | head -n 1 | grep . ||
    LC_ALL=C apt-cache pkgnames clang- 2>/dev/null | sed -n 's/^clang-\([0-9][0-9]*\)$/\1/p' | sort -n | tail -n 1 | grep .
