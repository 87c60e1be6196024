#!/bin/sh
# Builds varnitz.html and measures it in Chromium, Firefox and WebKit (bench/web/measure.mjs);
# an argument names the engines, e.g. `bench/web/measure.sh firefox,webkit`.
set -eu
cd "$(dirname "$0")/../.."
cmake --preset web >/dev/null
cmake --build --preset web --parallel 2 --target varnitz_page >/dev/null
node bench/web/measure.mjs build/web/varnitz.html build/web/wasm/web/module/varnitz.wasm "$@"
