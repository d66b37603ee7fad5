#!/usr/bin/env python3
"""An FTP server on 127.0.0.1 for the FTP connection tests (pyftpdlib). Serves the folder given
as the first argument to "user"/"secret" (may write) and "reader"/"secret" (may only read);
listings show every file as owned by "alice" in group "staff". Optional second argument: a
data rate limit in bytes per second. Prints its port, then serves until stdin closes."""
import logging
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer


class FixedOwnerFS(AbstractedFS):
    def get_user_by_uid(self, uid):
        return "alice"

    def get_group_by_gid(self, gid):
        return "staff"


def main():
    logging.basicConfig(level=logging.WARNING)
    root = sys.argv[1]
    authorizer = DummyAuthorizer()
    authorizer.add_user("user", "secret", root, perm="elradfmwMT")
    authorizer.add_user("reader", "secret", root, perm="elr")
    handler = FTPHandler
    handler.authorizer = authorizer
    handler.abstracted_fs = FixedOwnerFS
    handler.permit_foreign_addresses = False
    handler.auth_failed_timeout = 0.1
    if len(sys.argv) > 2:
        dtp = ThrottledDTPHandler
        dtp.read_limit = int(sys.argv[2])
        dtp.write_limit = int(sys.argv[2])
        handler.dtp_handler = dtp
    server = FTPServer(("127.0.0.1", 0), handler)
    print(server.address[1], flush=True)
    threading.Thread(target=server.serve_forever, kwargs={"timeout": 0.05}, daemon=True).start()
    sys.stdin.read()
    server.close_all()


if __name__ == "__main__":
    main()
