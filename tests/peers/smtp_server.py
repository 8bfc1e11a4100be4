#!/usr/bin/python3
"""Local SMTP server for the sending tests (aiosmtpd).

usage: smtp_server.py PORT OUTDIR MODE [USER PASSWORD CERT KEY]
MODE: plain (no TLS), starttls (STARTTLS required), tls (implicit TLS).
USER "*" accepts any login (for a program run by hand).
Every accepted mail is written to OUTDIR/<n>.eml with OUTDIR/<n>.env (sender
and recipients, one a line) and OUTDIR/<n>.opciones (the parameters of MAIL
FROM, blank-separated); every MAIL FROM address is added to
OUTDIR/_remitentes.txt as it comes. Recipients starting with "rechazado" get
550, those starting with "cierre" 421 (the server gives up the session), a
sender starting with "sinpermiso" 530, a message holding "rechazar-mensaje"
554, one holding "rechazo-temporal" 451. Lines over 1000 bytes are refused as the standard says (500).
SMTP_UTF8=1 offers SMTPUTF8 (addresses beyond ASCII).
Prints READY when listening; runs until killed.
A slow server: SMTP_RETARDO (seconds) delays every answer to MAIL, RCPT and
DATA; SMTP_RETARDO_DATOS (seconds) delays only the answer to the end of DATA.
When a wait starts, its moment (time.monotonic(), the system's monotonic clock)
is written to OUTDIR/_espera.txt, so a test can tell how long the client
waited for a server that fell silent.
SMTP_BLOQUEO: another station's lock on the program's database, taken when
the message is complete, before its answer (bloqueo.py).
"""
import asyncio
import os
import ssl
import sys
import time

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword

import bloqueo

port, outdir, mode = int(sys.argv[1]), sys.argv[2], sys.argv[3]
user = sys.argv[4] if len(sys.argv) > 4 else ""
password = sys.argv[5] if len(sys.argv) > 5 else ""
cert = sys.argv[6] if len(sys.argv) > 6 else ""
key = sys.argv[7] if len(sys.argv) > 7 else ""


RETARDO = float(os.environ.get("SMTP_RETARDO", "0") or 0)
RETARDO_DATOS = float(os.environ.get("SMTP_RETARDO_DATOS", "0") or 0)


async def esperar(segundos):
    if segundos > 0:
        with open(os.path.join(outdir, "_espera.txt"), "w") as f:
            f.write("%.3f" % time.monotonic())
    await asyncio.sleep(segundos)


class Handler:
    count = 0

    async def handle_MAIL(self, server, session, envelope, address, mail_options):
        with open(os.path.join(outdir, "_remitentes.txt"), "a", encoding="utf-8") as f:
            f.write(address + "\n")
        await esperar(RETARDO)
        if address.lower().startswith("sinpermiso"):
            return "530 5.7.0 sender not allowed"
        envelope.mail_from = address
        envelope.mail_options.extend(mail_options)
        return "250 OK"

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        await esperar(RETARDO)
        if address.lower().startswith("rechazado"):
            return "550 5.1.1 mailbox unavailable"
        if address.lower().startswith("cierre"):
            return "421 4.3.2 service shutting down"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        await esperar(RETARDO + RETARDO_DATOS)
        bloqueo.tomar(outdir)
        contenido = (envelope.original_content or envelope.content or b"").lower()
        if b"rechazar-mensaje" in contenido:
            return "554 5.6.0 message content rejected"
        if b"rechazo-temporal" in contenido:
            return "451 4.3.0 temporary failure, try again later"
        Handler.count += 1
        base = os.path.join(outdir, str(Handler.count))
        with open(base + ".eml", "wb") as f:
            f.write(envelope.original_content or envelope.content)
        with open(base + ".env", "w", encoding="utf-8") as f:
            f.write(envelope.mail_from + "\n" + "\n".join(envelope.rcpt_tos) + "\n")
        with open(base + ".opciones", "w", encoding="utf-8") as f:
            f.write(" ".join(envelope.mail_options))
        return "250 Message accepted"


def authenticator(server, session, envelope, mechanism, auth_data):
    if user == "*" and isinstance(auth_data, LoginPassword):
        return AuthResult(success=True)  # any login (a demo run by hand)
    if isinstance(auth_data, LoginPassword) and auth_data.login == user.encode() \
            and auth_data.password == password.encode():
        return AuthResult(success=True)
    return AuthResult(success=False, handled=False)


kwargs = {"enable_SMTPUTF8": os.environ.get("SMTP_UTF8") == "1"}
context = None
if cert:
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(cert, key)
if user:
    kwargs.update(authenticator=authenticator, auth_required=True)
if mode == "starttls":
    kwargs.update(tls_context=context, require_starttls=True, auth_require_tls=True)
elif mode == "tls":
    kwargs.update(ssl_context=context, auth_require_tls=False)
else:
    kwargs.update(auth_require_tls=False)

controller = Controller(Handler(), hostname="127.0.0.1", port=port, **kwargs)
controller.start()
print("READY", flush=True)
try:
    while True:
        time.sleep(3600)
finally:
    controller.stop()
