#!/usr/bin/env python3
"""An FTP server on 127.0.0.1 for the FTP connection tests (pyftpdlib). Serves the folder given
as the first argument to "user"/"secret" (may write) and "reader"/"secret" (may only read);
listings show every file as owned by "alice" in group "staff". Optional second argument: a
data rate limit in bytes per second. Prints its port, then serves until stdin closes."""
import logging
import sys

from ftp_server import make_handler, serve
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import ThrottledDTPHandler


class FixedOwnerFS(AbstractedFS):
    def get_user_by_uid(self, uid):
        return "alice"

    def get_group_by_gid(self, gid):
        return "staff"


def main():
    logging.basicConfig(level=logging.WARNING)
    handler = make_handler(sys.argv[1])
    handler.abstracted_fs = FixedOwnerFS
    handler.auth_failed_timeout = 0.1
    if len(sys.argv) > 2:
        dtp = ThrottledDTPHandler
        dtp.read_limit = int(sys.argv[2])
        dtp.write_limit = int(sys.argv[2])
        handler.dtp_handler = dtp
    serve(handler, 0.05)


if __name__ == "__main__":
    main()
