#pragma once
// Checks of an embedded database file, so a damaged file gives one clear
// message naming it instead of one error box per statement.
//
//  - revisionRapida: cheap, at every opening: the file's header, its size
//    against the page count the header records, and the catalogue readable
//    and not empty (a truncated or emptied file fails here).
//  - revisionCompleta: the engine's full integrity check, run when a
//    statement reports damage (a file damaged in the middle).
#include "Ado.h"

#include <QString>

class DB_Dll;

namespace revision {

// What the cheap check found. Only Danada says the file is damaged; a busy
// file or one that cannot be read now is no verdict on the file.
enum class Estado { Sana, Danada, Ocupada, Falla };
struct Resultado {
    Estado estado = Estado::Sana;
    QString detalle;  // in the operator's words (empty when sound)
    ado::Error error; // the engine's answer, for a busy or failed reading
};

// The cheap check, run as an ordinary opening would run: a journal left by a
// crash is rolled back first (the file is opened for writing when it can
// be), and the file is read under a read lock, so a writer in another
// process is met as busy, never as damage. A file of a later version than the
// program knows is not opened (Falla, no verdict): the opening refuses it.
// `esperaMs`: how long another station's lock is waited for (-1: the
// program's busy time-out) before the file reads as busy.
Resultado revisar(const QString &archivo, int esperaMs = -1);
// Empty when the file passes; else what is wrong, in the operator's words.
QString revisionRapida(const QString &archivo);
// The cheap check and the engine's full integrity check: empty when the
// file passes or could not be checked (busy, unreadable); else the damage.
QString revisionCompleta(const QString &archivo);

// The check of one table of the file (its pages and its indexes): empty when
// it passes or could not be checked, else the damage (the engine's lines in
// the error log). A damaged page of a table can read as no rows without an
// error: a search that found nothing is checked this way before it is
// believed. `tabla` is one of the program's own names.
QString revisionDeTabla(const QString &archivo, const QString &tabla);
// The operator's text for a statement of `db` that failed telling of damage
// its file's full check confirms (textoBaseDanada), every time it is asked
// (the check runs once per file in a run); "" when the error tells of no
// damage or the check finds none. For a caller that refuses each request
// on a damaged file in its own box (a report).
QString textoSiDanada(DB_Dll &db, const QString &error);

// True when an error text of the engine tells of a damaged file.
bool esErrorDeDanio(const QString &descripcion);

// "La base de datos <archivo> está dañada y no se puede usar: <detalle>." and
// what to do.
QString textoBaseDanada(const QString &archivo, const QString &detalle);

// The embedded database file behind a connection ("" for other providers or
// a closed connection).
QString archivoDe(const DB_Dll &db);

// When `error` (a failed statement's text) tells of damage: runs the full
// check of the connection's file and shows the one message (only the first
// time for that file; "Aviso al Operador"). Answers whether the file is
// damaged, so a caller stops instead of going on with what failed.
bool informarSiDanada(DB_Dll &db, const QString &error);
// Shows the one message for a file found damaged (only the first time for
// that file).
void informarDanio(const QString &archivo, const QString &detalle);
// The cheap check of a file before or after its opening: a busy file asks
// the data layer's busy question (Reintentar/Cancelar) on `db` after one
// short wait (data::kEsperaVentanaMs, the windows' rule), a damaged one
// shows the one message. True to go on (a sound file, another provider, or a
// failure the opening itself reports); false when the file is damaged or the
// operator cancelled.
bool revisarArchivo(const QString &archivo, DB_Dll &db);
// The same for the connection's own file.
bool revisarAlAbrir(DB_Dll &db);
// What the opening's upgrade left of the connection's file (an embedded file
// of an earlier version): a step that met damage is told as any damage (the
// full check, the one message naming the file) and answers false; a file
// left at its earlier version (read-only, a full disk, a step that failed)
// is told to the operator once ("Aviso al Operador") and answers true, the
// program going on with the file as it is.
bool revisarActualizacion(DB_Dll &db);
// The operator's text for a file its upgrade left at an earlier version.
QString textoSinActualizar(const QString &archivo, int desde, int hasta, int codigo, const QString &error);
// Whether that file was reported damaged during this run.
bool danada(const QString &archivo);
// Whether a damaged file was reported during this run.
bool huboDanio();
// Forgets what was reported (tests, a new connection).
void reiniciar();

} // namespace revision
