#!/usr/bin/python3
"""Local HTTPS upload page for the sending tests.

usage: https_upload_server.py PORT ROOT CERT KEY [ENCODING]
POST /subir?ruta_destino=<path> with a multipart/form-data body whose field
"archivo" holds the file: the file is stored at ROOT/<path> (decoded with
ENCODING, default cp1252) and the answer is 200 "OK". An empty body gets 400,
a path that leaves ROOT 403, a path holding "fallo" 500 "fallo".
A path holding "lento" is read slowly but steadily for its first 12 s (32 KB
every 0.1 s, from a small receive buffer), then at full speed, so a body
larger than the sender's buffers keeps the sender moving all along; the
seconds the body took are written to ROOT/_duracion.txt. A path holding
"mudo" is never read nor answered; the moment it falls silent
(time.monotonic(), the system's monotonic clock) is written to
ROOT/_espera.txt.
The query of the last request is kept in ROOT/_query.txt.
Prints READY when listening.
"""
import http.server
import os
import socket
import ssl
import sys
import time
import urllib.parse

port, root, cert, key = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
encoding = sys.argv[5] if len(sys.argv) > 5 else "cp1252"


class Upload(http.server.BaseHTTPRequestHandler):
    def answer(self, code, text):
        body = text.encode("utf-8")
        self.send_response(code)
        self.send_header("Content-Type", "text/plain; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        parsed = urllib.parse.urlsplit(self.path)
        with open(os.path.join(root, "_query.txt"), "w", encoding="utf-8") as f:
            f.write(parsed.query)
        length = int(self.headers.get("Content-Length", "0"))
        if "mudo" in parsed.query:
            with open(os.path.join(root, "_espera.txt"), "w") as f:
                f.write("%.3f" % time.monotonic())
            time.sleep(120)  # silent: the client must give up first
            return
        if "lento" in parsed.query:
            start, body = time.monotonic(), bytearray()  # grown in place: no copy of the whole body per chunk
            while len(body) < length:
                chunk = self.rfile.read(min(32768, length - len(body)))
                if not chunk:
                    break
                body += chunk
                if time.monotonic() - start < 12:
                    time.sleep(0.1)
            with open(os.path.join(root, "_duracion.txt"), "w") as f:
                f.write("%.2f" % (time.monotonic() - start))
            body = bytes(body)
        else:
            body = self.rfile.read(length) if length else b""
        if not body:
            return self.answer(400, "cuerpo vacio")
        ctype = self.headers.get("Content-Type", "")
        if "boundary=" not in ctype:
            return self.answer(400, "sin boundary")
        boundary = ctype.split("boundary=", 1)[1].strip().encode("latin-1")
        data = None
        for part in body.split(b"--" + boundary):
            head, sep, rest = part.partition(b"\r\n\r\n")
            if sep and b'name="archivo"' in head:
                data = rest[:-2] if rest.endswith(b"\r\n") else rest
        if data is None:
            return self.answer(400, "sin archivo")
        values = urllib.parse.parse_qs(parsed.query, encoding=encoding)
        dest = values.get("ruta_destino", [""])[0]
        if "fallo" in dest:
            return self.answer(500, "fallo")
        target = os.path.normpath(os.path.join(root, dest.lstrip("/")))
        if not target.startswith(os.path.abspath(root) + os.sep):
            return self.answer(403, "ruta fuera de la carpeta")
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "wb") as f:
            f.write(data)
        return self.answer(200, "OK")

    def log_message(self, *args):
        pass


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def server_bind(self):
        # A small receive buffer, so a slow reader really slows the sender.
        self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 16384)
        super().server_bind()


server = Server(("127.0.0.1", port), Upload)
context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
print("READY", flush=True)
server.serve_forever()
