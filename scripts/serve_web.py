#!/usr/bin/python3
"""Serves a folder on 127.0.0.1 as any static web server would (no headers of its own; every answer
in full), for scripts/run_web.sh and the web tests. Browsers count 127.0.0.1 as a secure origin, so
that a service worker runs there as on a real host.

    serve_web.py <folder> [port]    port 0 or none: a free one

Prints the folder's URL once it listens, and serves until it is ended.
"""
import functools
import http.server
import sys


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def send_head(self):
        # Python's check of If-Modified-Since counts whole seconds: a file rebuilt within the second
        # it was last fetched would be answered 304, and the browser (its service worker's update
        # too) would keep the old one. Every answer is the file itself.
        del self.headers["If-Modified-Since"]
        return super().send_head()


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    handler = functools.partial(Quiet, directory=sys.argv[1])
    # A restart on the same port (the same origin, with its service worker) must not wait for the
    # old socket's TIME_WAIT.
    http.server.ThreadingHTTPServer.allow_reuse_address = True
    with http.server.ThreadingHTTPServer(("127.0.0.1", int(sys.argv[2]) if len(sys.argv) == 3 else 0), handler) as server:
        print(f"http://127.0.0.1:{server.server_address[1]}/", flush=True)
        server.serve_forever()


if __name__ == "__main__":
    main()
