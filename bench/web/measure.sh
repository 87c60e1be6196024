#!/bin/sh
# Builds varnitz.html and measures it in headless Chromium (bench/web/measure.mjs).
set -eu
cd "$(dirname "$0")/../.."
cmake --preset web >/dev/null
cmake --build --preset web --parallel 2 --target varnitz_page >/dev/null
node bench/web/measure.mjs build/web/varnitz.html build/web/wasm/web/module/varnitz.wasm
