#!/usr/bin/env python3
"""Serves a folder over HTTP on 127.0.0.1 with sendfile, fast enough that a benchmark measures the
client and not the server. Prints its port, then serves until stdin closes.
Usage: file_server.py FOLDER"""
import functools
import sys
import threading
from http.server import SimpleHTTPRequestHandler, ThreadingHTTPServer


class Handler(SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def copyfile(self, source, outputfile):
        outputfile.flush()
        self.connection.sendfile(source)


class Server(ThreadingHTTPServer):
    # The default backlog of 5 drops some of ten connections made at once, which then wait
    # a second for their retry: the benchmark would measure that, not the client.
    request_queue_size = 64
    daemon_threads = True


def main():
    if len(sys.argv) != 2 or sys.argv[1] in ("-h", "--help"):
        print(__doc__)
        return
    server = Server(("127.0.0.1", 0), functools.partial(Handler, directory=sys.argv[1]))
    print(server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdin.read()


if __name__ == "__main__":
    main()
