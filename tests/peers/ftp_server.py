"""The FTP server of the tests: pyftpdlib on 127.0.0.1.

Usage: ftp_server.py PORT ROOT USER PASSWORD LOW-HIGH [--list-only] [--no-size] [--raw-names] [--login-log FILE]
                     [--command-log FILE] [--host ADDRESS] [--port-file FILE] [--oldest-first]

--list-only    the server does not know MLSD/MLST, so clients must read LIST.
--no-size      the server does not know SIZE.
--raw-names    names travel as the bytes stored on disk (a server whose names
               are Windows-1252 or anything else), and FEAT does not announce UTF8.
--login-log    one line is appended to FILE for every successful login.
--command-log  the name of every command received is appended to FILE, one a line.
--host         the address to listen on (127.0.0.1 unless given; ::1 for IPv6).
--oldest-first listings name the entries oldest first (by modification time), as a
               server that lists in the order the files were made.
"""
import os
import sys

from pyftpdlib.handlers import asynchat

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    port, root, user, password, ports = sys.argv[1:6]
    options = sys.argv[6:]
    list_only = "--list-only" in options
    no_size = "--no-size" in options
    raw_names = "--raw-names" in options
    login_log = options[options.index("--login-log") + 1] if "--login-log" in options else None
    port_file = options[options.index("--port-file") + 1] if "--port-file" in options else None
    command_log = options[options.index("--command-log") + 1] if "--command-log" in options else None
    host = options[options.index("--host") + 1] if "--host" in options else "127.0.0.1"
    oldest_first = "--oldest-first" in options

    unknown = (("MLSD", "MLST") if list_only else ()) + (("SIZE",) if no_size else ())

    class Handler(FTPHandler):
        if unknown:
            proto_cmds = {k: v for k, v in FTPHandler.proto_cmds.items() if k not in unknown}
        if raw_names:
            # Undecodable bytes map to lone surrogates and back: bytes in, same bytes on disk and in listings.
            unicode_errors = "surrogateescape"

        def push(self, s):
            if not raw_names:
                return super().push(s)
            # Replies that name a path (PWD, CWD, MKD) carry its bytes; FEAT leaves out UTF8.
            s = s.replace(" UTF8\r\n", "")
            return asynchat.async_chat.push(self, s.encode("utf8", "surrogateescape"))

        def pre_process_command(self, line, cmd, arg):
            if command_log:
                with open(command_log, "a") as f:
                    f.write(cmd + "\n")
            return super().pre_process_command(line, cmd, arg)

        def on_login(self, username):
            if login_log:
                with open(login_log, "a") as f:
                    f.write(username + "\n")

    class OldestFirst(AbstractedFS):
        def listdir(self, path):
            names = super().listdir(path)
            return sorted(names, key=lambda n: (os.lstat(os.path.join(path, n)).st_mtime_ns, n))

    if oldest_first:
        Handler.abstracted_fs = OldestFirst

    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elradfmwMT")
    Handler.authorizer = authorizer
    low, high = (int(p) for p in ports.split("-"))
    Handler.passive_ports = range(low, high + 1)
    # Port 0: the system chooses a free port, written to the port file once
    # the server listens (no race with another test choosing the same one).
    server = FTPServer((host, int(port)), Handler)
    if port_file:
        with open(port_file + ".tmp", "w") as f:
            f.write(str(server.socket.getsockname()[1]))
        os.replace(port_file + ".tmp", port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
