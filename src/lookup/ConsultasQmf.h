#pragma once
// The lookup-definition files of the program folder:
//
// "CONSULTAS.QMF": fixed records of 1202 bytes, Windows-1252, no header:
//   name (100) | table (100) | column list "|A|B|" (500) | stored condition (500) | CR LF
// "CONSULTASLEN.QMF": one line per lookup, "key","w1|w2|...|" CR LF.
//
// File names are found without regard to case.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace lookup {

constexpr int kLargoRegistro = 1202;

struct RegistroConsulta {
    QString NombreConsulta;
    QString TablaConsulta;
    QString CamposConsulta;
    QString FiltroConsulta;

    // The 1202 bytes of the record (fields padded with blanks or cut).
    QByteArray aBytes() const;
    static RegistroConsulta desdeBytes(const QByteArray &bytes);
    // TablaConsulta without NUL and byte-255 characters, trimmed.
    QString tablaLimpia() const;
};

// Path of the definitions file: the lookup dialog's ArchivoConsultas when set,
// else the program folder's "CONSULTAS.QMF"; the file name matched without
// regard to case.
QString archivoConsultas();
// Path of the column-widths file.
QString archivoAnchos();

// Every whole record of the definitions file, in file order (empty when the
// file is missing). *ok false when it exists but cannot be read.
QList<RegistroConsulta> leerConsultas(bool *ok = nullptr);
// First record whose table matches `tabla` (trimmed, case ignored).
bool buscarConsulta(const QString &tabla, RegistroConsulta *registro);

// Appends the eleven default definitions after the last whole record.
// Throws std::runtime_error when the file cannot be written.
void CrearConsultasPredeterminadas();
// Appends the tropa definitions (and their widths) for "v_mv_tropa" and
// "V_MV_TROPA_STOCK"; any other name does nothing. Failures are silent.
void AgregarConsultaPredeterminada(const QString &Tabla);
// Column list and first column of a table's definition ("*" and "" when
// there is none). Column names that are not plain identifiers are left out.
void ObtenerCamposConsulta(const QString &Tabla, QString &ListaCampos, QString &PrimerCampo);
// Replaces the widths line of one lookup. The new file is written beside
// the old one and then put in its place; on any failure the old file stays.
// Returns whether the file was replaced.
bool GrabarAnchosConsulta(const QString &Nombre, const QString &Anchos);
// The widths of one lookup (empty when none), in the file's unit.
QList<double> LeerAnchosConsulta(const QString &Nombre);

// Column names of a stored list "|A|B|" (blank entries dropped).
QStringList columnasDeLista(const QString &campos);
// True for a plain SQL name, optionally qualified once ("T.C").
bool esNombreSql(const QString &nombre);

} // namespace lookup
