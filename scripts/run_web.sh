#!/bin/sh
# Builds varnitz.html (the web preset) and serves it on 127.0.0.1; prints the URL.
#
# With $DISPLAY set it serves until interrupted. Without one it saves a screenshot of the page in
# headless Chromium to build/screenshots/web.png, prints its path, and stops the server again.
# The page itself needs no server: it works as well opened from the file.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

sh scripts/setup.sh
cmake --preset web >/dev/null
cmake --build --preset web --parallel 2 --target varnitz_page

page_dir=build/web
log=$(mktemp)
server_pid=
profile=
cleanup() {
    if [ -n "$server_pid" ]; then
        kill "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
    fi
    rm -f "$log"
    [ -z "$profile" ] || rm -rf "$profile"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Port 0: the system picks a free one, and the server names it in its first line.
/usr/bin/python3 -u -m http.server --bind 127.0.0.1 --directory "$page_dir" 0 >"$log" 2>&1 &
server_pid=$!
tries=0
until port=$(sed -n 's/^Serving HTTP on [0-9.]* port \([0-9]*\).*/\1/p' "$log") && [ -n "$port" ]; do
    tries=$((tries + 1))
    if ! kill -0 "$server_pid" 2>/dev/null || [ "$tries" -ge 100 ]; then
        cat "$log" >&2
        echo "the server did not start" >&2
        exit 1
    fi
    sleep 0.1
done
url="http://127.0.0.1:$port/varnitz.html"
echo "$url"

if [ -n "${DISPLAY:-}" ]; then
    echo "Serving $root/$page_dir until interrupted (Ctrl+C)."
    wait "$server_pid"
    exit 0
fi

screenshot=build/screenshots/web.png
mkdir -p "$(dirname "$screenshot")"
profile=$(mktemp -d)
chromium --headless=new --no-sandbox --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --user-data-dir="$profile" --hide-scrollbars --window-size=460,520 \
    --screenshot="$root/$screenshot" "$url" >/dev/null 2>&1
echo "$root/$screenshot"
echo "No display: the page was served for this screenshot only; open $root/$page_dir/varnitz.html itself."
