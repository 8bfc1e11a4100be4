#!/usr/bin/python3
"""A relay in front of an FTP server that drops the control connection where
the answer to an upload should come.

usage: ftp_corte_control.py SERVER_PORT LOG
Listens on a free port of 127.0.0.1 and prints "PORT <n>" and READY. Each
control connection is relayed to 127.0.0.1:SERVER_PORT (the data connections
go to the server directly: its passive answers name its own ports). The first
STOR or APPE a client sends reaches the server; once the server has answered
it (the file is open there), both connections are closed and the answer never
reaches the client. The command is appended to LOG. Later connections are
relayed whole.
"""
import select
import socket
import sys
import threading

server_port, log = int(sys.argv[1]), sys.argv[2]
cut_done = threading.Event()


def handle(client):
    server = socket.create_connection(("127.0.0.1", server_port))
    pending = b""
    cutting = False
    try:
        while True:
            ready, _, _ = select.select([client, server], [], [])
            if client in ready:
                data = client.recv(65536)
                if not data:
                    return
                pending += data
                while b"\n" in pending:
                    line, pending = pending.split(b"\n", 1)
                    server.sendall(line + b"\n")
                    verb = line[:5].upper()
                    if verb in (b"STOR ", b"APPE ") and not cut_done.is_set():
                        cut_done.set()
                        cutting = True
                        with open(log, "a") as f:
                            f.write(line.decode("latin-1").strip() + "\n")
            if server in ready:
                data = server.recv(65536)
                if not data or cutting:
                    return  # the answer to the upload is never relayed
                client.sendall(data)
    finally:
        for s in (client, server):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            s.close()


listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
listener.bind(("127.0.0.1", 0))
listener.listen(16)
print("PORT %d" % listener.getsockname()[1], flush=True)
print("READY", flush=True)
while True:
    conn, _ = listener.accept()
    threading.Thread(target=handle, args=(conn,), daemon=True).start()
