"""An FTP server that does not know MLSD/MLST, so clients must read LIST.

Usage: ftp_list_only.py PORT ROOT USER PASSWORD LOW-HIGH
"""
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


class ListOnlyHandler(FTPHandler):
    proto_cmds = {k: v for k, v in FTPHandler.proto_cmds.items() if k not in ("MLSD", "MLST")}


def main():
    port, root, user, password, ports = sys.argv[1:6]
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elradfmwMT")
    ListOnlyHandler.authorizer = authorizer
    low, high = (int(p) for p in ports.split("-"))
    ListOnlyHandler.passive_ports = range(low, high + 1)
    server = FTPServer(("127.0.0.1", int(port)), ListOnlyHandler)
    server.serve_forever()


if __name__ == "__main__":
    main()
