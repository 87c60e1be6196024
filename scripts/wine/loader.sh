#!/bin/sh
# Wine's loader of this link's name (wine64, or wine for 32-bit programs), without the kernel's
# address randomization. Debian's loaders sit at a fixed address and have no preloader to keep
# Wine's fixed areas free, so a randomized heap lands now and then where Wine must map its shared
# user data, and the program fails before it starts ("failed to map the shared user data",
# c0000018). The setting goes to every process Wine starts in turn.
exec setarch "$(uname -m)" -R "/usr/lib/wine/$(basename "$0")" "$@"
