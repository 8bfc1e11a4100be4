#!/usr/bin/python3
"""A plain SMTP server that misbehaves on cue, for the mail tests.

usage: smtp_guion.py PORT OUTDIR MODE [PAUSE]
Listens on 127.0.0.1:PORT (no TLS, no login offered) and holds a normal
dialogue: greeting, EHLO, MAIL, RCPT, DATA, the message up to its final dot
(written to OUTDIR/<n>.eml as received, dots unstuffed), "250", QUIT, "221".
MODE changes one step:
  normal             nothing
  corte_tras_punto   after the final dot the message is kept and the
                     connection closed at once, without an answer
  callado_tras_punto after the final dot the message is kept and no answer
                     ever comes (the connection stays open until the client
                     leaves)
  ehlo_lento         the EHLO answer comes one line every PAUSE seconds
                     (eight lines); how long the whole answer took is
                     written to OUTDIR/_ehlo.txt
  quit_callado       QUIT is never answered (the connection stays open)
  cierre_saludo      the greeting is "421 4.3.2 ..." and the connection is
                     closed
Every QUIT received adds a line to OUTDIR/_quit.txt.
SMTP_BLOQUEO: another station's lock on the program's database, taken when
the message is complete, before its answer (bloqueo.py).
Prints READY when listening; runs until killed.
"""
import os
import socket
import sys
import threading
import time

import bloqueo
from escucha import serve_forever

port, outdir, mode = int(sys.argv[1]), sys.argv[2], sys.argv[3]
PAUSE = float(sys.argv[4]) if len(sys.argv) > 4 else 1.0
EHLO_LINES = ["corvix.test", "PIPELINING", "8BITMIME", "SIZE 52428800", "ENHANCEDSTATUSCODES",
              "DSN", "CHUNKING", "HELP"]
count = 0
count_lock = threading.Lock()


def append(name, text):
    with open(os.path.join(outdir, name), "a", encoding="utf-8") as f:
        f.write(text + "\n")


def keep(message):
    global count
    with count_lock:
        count += 1
        n = count
    with open(os.path.join(outdir, "%d.eml" % n), "wb") as f:
        f.write(message)


def wait_for_client_to_leave(conn):
    try:
        while conn.recv(65536):
            pass
    except OSError:
        pass


def session(conn):
    reader = conn.makefile("rb")

    def send(line):
        conn.sendall(line.encode() + b"\r\n")

    if mode == "cierre_saludo":
        send("421 4.3.2 service not available, closing transmission channel")
        return
    send("220 corvix.test ESMTP")
    while True:
        line = reader.readline()
        if not line:
            return
        verb = line.strip().split(b" ")[0].upper()
        append("_ordenes.txt", "%d %s" % (id(conn), verb.decode("ascii", "replace")))
        if verb in (b"EHLO", b"HELO"):
            started = time.monotonic()
            for i, text in enumerate(EHLO_LINES):
                if mode == "ehlo_lento" and i > 0:
                    time.sleep(PAUSE)
                send("250%s%s" % (" " if i == len(EHLO_LINES) - 1 else "-", text))
            if mode == "ehlo_lento":
                with open(os.path.join(outdir, "_ehlo.txt"), "w") as f:
                    f.write("%.3f" % (time.monotonic() - started))
        elif verb in (b"MAIL", b"RCPT", b"RSET", b"NOOP"):
            send("250 2.0.0 OK")
        elif verb == b"DATA":
            send("354 End data with <CR><LF>.<CR><LF>")
            message = b""
            while True:
                data = reader.readline()
                if not data:
                    return
                if data == b".\r\n":
                    break
                message += data[1:] if data.startswith(b".") else data
            keep(message)
            bloqueo.tomar(outdir)
            if mode == "corte_tras_punto":
                return
            if mode == "callado_tras_punto":
                wait_for_client_to_leave(conn)
                return
            send("250 2.0.0 Message accepted")
        elif verb == b"QUIT":
            append("_quit.txt", "QUIT")
            if mode == "quit_callado":
                wait_for_client_to_leave(conn)
                return
            send("221 2.0.0 Bye")
            return
        else:
            send("502 5.5.2 command not implemented")


def serve(conn):
    try:
        session(conn)
    except OSError:
        pass
    finally:
        try:
            conn.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        conn.close()


serve_forever(port, serve)
