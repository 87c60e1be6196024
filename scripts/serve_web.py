#!/usr/bin/python3
"""Serves a folder on 127.0.0.1 as any static web server would (no headers of its own; every answer
in full), for scripts/run_web.sh and the web tests. Browsers count 127.0.0.1 as a secure origin, so
that a service worker runs there as on a real host.

    serve_web.py <folder> [port]    port 0 or none: a free one

Prints the folder's URL once it listens, and serves until it is ended. Its socket stays bound all
the while; the lines "offline" and "online" on its standard input switch it (offline, every
connection is closed unanswered, as by a host that is gone), and each is echoed once it holds.
"""
import functools
import http.server
import sys
import threading


class Quiet(http.server.SimpleHTTPRequestHandler):
    # HTTP/1.0, the standard library's default: one request a connection, so that no connection
    # opened online is still answered offline.
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def send_head(self):
        # Python's check of If-Modified-Since counts whole seconds: a file rebuilt within the second
        # it was last fetched would be answered 304, and the browser (its service worker's update
        # too) would keep the old one. Every answer is the file itself.
        del self.headers["If-Modified-Since"]
        return super().send_head()


class Switched(http.server.ThreadingHTTPServer):
    online = True

    def verify_request(self, request, client_address):
        return self.online


def commands(server):
    """The switch, from standard input; at its end the server goes on as it is."""
    for line in sys.stdin:
        word = line.strip()
        if word in ("offline", "online"):
            server.online = word == "online"
            print(word, flush=True)
        elif word:
            print(f"serve_web.py: no command {word!r} (offline, online)", file=sys.stderr, flush=True)


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    handler = functools.partial(Quiet, directory=sys.argv[1])
    with Switched(("127.0.0.1", int(sys.argv[2]) if len(sys.argv) == 3 else 0), handler) as server:
        print(f"http://127.0.0.1:{server.server_address[1]}/", flush=True)
        threading.Thread(target=commands, args=(server,), daemon=True).start()
        server.serve_forever()


if __name__ == "__main__":
    main()
