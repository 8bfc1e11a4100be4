"""Another station's lock on the program's SQLite database, taken by a mail
peer the moment the client's message is complete, before the server answers
it: the program meets the lock only after the peer's answer is known.

SMTP_BLOQUEO=<database file> turns it on; SMTP_BLOQUEO_TENENCIA says how the
database is held: "exclusiva" (no one reads), "reservada" (a writer's lock:
others read, no one writes) or "lectura" (a plain read transaction: no one
commits a write). Held until the peer ends; OUTDIR/_bloqueo.txt is written
once it is held.
"""
import os
import sqlite3

_tenidas = []


def tomar(outdir):
    ruta = os.environ.get("SMTP_BLOQUEO")
    if not ruta or _tenidas:
        return
    tenencia = os.environ.get("SMTP_BLOQUEO_TENENCIA", "exclusiva")
    c = sqlite3.connect(ruta, isolation_level=None, check_same_thread=False, timeout=60)
    if tenencia == "exclusiva":
        c.execute("BEGIN EXCLUSIVE")
    elif tenencia == "reservada":
        c.execute("BEGIN IMMEDIATE")
    else:
        c.execute("BEGIN")
        c.execute("SELECT COUNT(*) FROM sqlite_master").fetchall()
    _tenidas.append(c)
    with open(os.path.join(outdir, "_bloqueo.txt"), "w") as f:
        f.write(tenencia)
