#!/usr/bin/python3
"""A slow line between a client and a local server, for the time-limit tests.

usage: linea_lenta.py PORT SERVER_PORT RATE
Listens on 127.0.0.1:PORT and joins each connection to 127.0.0.1:SERVER_PORT.
What the client sends is passed on at RATE bytes a second, in small slices
(one every 20 ms), as a slow but steady line does; what the server sends goes
back at once. The client's bytes wait in the machine's buffers, as they do on
a real slow line. Plain TCP: TLS passes through untouched.
Prints READY when listening; runs until killed.
"""
import socket
import sys
import threading
import time

from escucha import serve_forever

port, server_port, rate = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])
SLICE = 0.02


def slow(src, dst):
    """Client to server, paced: RATE bytes a second, a quarter second's worth
    at most after a pause (a line saves nothing while it is idle)."""
    budget, last = 0.0, time.monotonic()
    try:
        while True:
            now = time.monotonic()
            budget, last = min(budget + rate * (now - last), max(rate / 4, 1.0)), now
            if budget < 1:
                time.sleep(SLICE)
                continue
            data = src.recv(int(budget))
            if not data:
                break
            dst.sendall(data)
            budget -= len(data)
    except OSError:
        pass
    finally:
        for s, how in ((dst, socket.SHUT_WR), (src, socket.SHUT_RD)):
            try:
                s.shutdown(how)
            except OSError:
                pass


def fast(src, dst):
    """Server to client, as it comes."""
    try:
        while True:
            data = src.recv(65536)
            if not data:
                break
            dst.sendall(data)
    except OSError:
        pass
    finally:
        for s in (dst, src):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


def join(client):
    try:
        server = socket.create_connection(("127.0.0.1", server_port))
    except OSError:
        client.close()
        return
    up = threading.Thread(target=slow, args=(client, server), daemon=True)
    down = threading.Thread(target=fast, args=(server, client), daemon=True)
    up.start()
    down.start()
    up.join()
    down.join()
    client.close()
    server.close()


serve_forever(port, join)
