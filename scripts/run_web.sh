#!/bin/sh
# Builds varnitz.html and its site (the web preset) and serves the site, build/web/site, on
# 127.0.0.1 (scripts/serve_web.py), which browsers count as secure: the page installs as an app and
# its service worker keeps it for offline use, as on a real host. Prints the URL.
#
# With $DISPLAY set it serves until interrupted. Without one it saves a screenshot of the page in
# headless Chromium to build/screenshots/web.png, prints its path, and stops the server again.
# The page itself needs no server: it works as well opened from the file, only not as an app.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

sh scripts/setup.sh
cmake --preset web >/dev/null
cmake --build --preset web --parallel 2 --target varnitz_page

page_dir=build/web/site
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
trap 'exit 130' INT TERM HUP
trap 'exit 141' PIPE  # a closed output (`| head`) would end the shell without its EXIT trap

# A free port, which the server names in its first line (within two minutes, however busy the
# machine).
/usr/bin/python3 scripts/serve_web.py "$page_dir" >"$log" 2>&1 &
server_pid=$!
tries=0
until folder_url=$(sed -n '1s|^\(http://127\.0\.0\.1:[0-9]*/\)$|\1|p' "$log") && [ -n "$folder_url" ]; do
    tries=$((tries + 1))
    if ! kill -0 "$server_pid" 2>/dev/null || [ "$tries" -ge 1200 ]; then
        cat "$log" >&2
        echo "the server did not start" >&2
        exit 1
    fi
    sleep 0.1
done
url="${folder_url}varnitz.html"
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
echo "No display: the site was served for this screenshot only; open $root/build/web/varnitz.html itself."
