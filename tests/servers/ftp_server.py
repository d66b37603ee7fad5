#!/usr/bin/env python3
"""An FTP server on 127.0.0.1 for the FTP tests (pyftpdlib). Serves the folder given as the
first argument: user "user" with password "secret" may write, "reader" with "secret" may only
read. Prints its port, then serves until stdin closes. Active and passive data connections
both work."""
import logging
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def make_handler(root):
    """The handler class both FTP test servers start from: the two users on ROOT."""
    authorizer = DummyAuthorizer()
    authorizer.add_user("user", "secret", root, perm="elradfmwMT")
    authorizer.add_user("reader", "secret", root, perm="elr")
    handler = FTPHandler
    handler.authorizer = authorizer
    handler.permit_foreign_addresses = False
    return handler


def serve(handler, poll):
    """Prints the port, serves on a thread until stdin closes."""
    server = FTPServer(("127.0.0.1", 0), handler)
    print(server.address[1], flush=True)
    threading.Thread(target=server.serve_forever, kwargs={"timeout": poll}, daemon=True).start()
    sys.stdin.read()
    server.close_all()


def main():
    logging.basicConfig(level=logging.WARNING)
    serve(make_handler(sys.argv[1]), 0.2)


if __name__ == "__main__":
    main()
