#pragma once
// The send register's rows (v_ma_emailmov) the database has not taken yet,
// and the new contacts of the mails they record.
// The register is the operator's proof of what left: a row is kept in a file
// of the station's own (the private data folder, "RegistroEnvios") before it
// is written, and the file is removed once the row is in the database. A row
// the database could not take (another station held it and the operator
// answered Cancelar, the program ended meanwhile, killed included) stays
// there and is written when the database frees: tried again every
// kIntervaloRegistroMs while the program runs, and when it starts at the
// latest. A row is written only into the database it was kept for.
#include "Ado.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>

class DB_Dll;

namespace sending {

// How often the rows kept are tried again while the program runs, in ms.
constexpr int kIntervaloRegistroMs = 5000;

// The register's statement, its 14 values in order (De, Para, Asunto,
// Mensaje, Adjunto, CodigoActivador, FechaHora, Usuario, TC, IdComprobante,
// Status, Cuenta, CuentaEmail, Tipo).
QString sentenciaRegistro();

// Keeps a row of db's database; the file's path, empty (with *error) when
// it could not be kept.
QString guardarFilaRegistro(DB_Dll &db, const QVariantList &valores, QString *error = nullptr);

// A new contact of a mail that went (MA_CONTACTOS): kept beside its row the
// same way and written as a contact added only when no contact holds the
// address by then (the lookup before the send found none).
struct ContactoNuevo {
    QVariant nombre, cargo, celular; // null when not given
    QString email;
};
// The contact's statement, its 5 values in order (name, position, mobile,
// address, the address again for the check).
QString sentenciaContacto();
QString guardarContacto(DB_Dll &db, const ContactoNuevo &c, QString *error = nullptr);

// Writes the row or contact kept in `archivo` through the statement road
// given (db's: its wait, its busy question); true once written, and the
// file is gone.
bool escribirFilaRegistro(DB_Dll &db, const QString &archivo,
                          const std::function<bool(const QString &, const QVariantList &)> &ejecutar);
// The files of the rows kept for db's database, oldest first.
QStringList filasRegistroPendientes(DB_Dll &db);
// The files of the contacts kept for db's database, oldest first.
QStringList contactosPendientes(DB_Dll &db);
// Whether any row or contact is kept for db's database.
bool hayRegistrosPendientes(DB_Dll &db);
// Writes every row, then every contact, kept for db's database now, without
// waiting for another station's lock and without asking: what the database
// does not take stays (and is tried again). Nothing while the database is
// not open. The number of rows and contacts written.
int escribirRegistrosPendientes(DB_Dll &db);
// Tries the rows kept again in kIntervaloRegistroMs (on the interface
// thread, never during a window's task, while any is kept).
void programarRegistrosPendientes();

} // namespace sending
