#pragma once
// The configuration store: one row per key in the configuration table of the
// main database (`TablaConfiguracion`) or of the statistics database
// ("TA_CONFIGURACION"). Keys, groups and values reach SQL as bound values.
// The group "DATOS" stands for any group when reading.
#include <QString>
#include <QVariant>

// VALOR of the key (" " when the key has no row, "" when the main connection
// is not open or the read failed); the row's ValorAux goes to *ValorAux.
QString Cfg(const QString &Clave, QString *ValorAux = nullptr, const QString &Grupo = QStringLiteral("DATOS"));
// A read that fails asks Abort/Retry/Ignore. During a configuration load
// (while a CargaDeConfiguracion lives) "Anular" stops the reads that follow:
// they give "" without asking, and LecturaAnulada() tells the caller to end.
// A read that fails on a damaged database file gives one message naming the
// file (see RevisionBase.h) and no box of its own.
bool LecturaAnulada();
struct CargaDeConfiguracion {
    CargaDeConfiguracion();
    ~CargaDeConfiguracion();
};

// ValorAux of the key's row (of the row with that VALOR when Valor is not
// empty); " " when none.
QString CfgAux(const QString &Clave, const QString &Valor = QString());
// Writes the key: updates its row (in any group for "DATOS") or adds one.
// With Borrar the key's row is removed and nothing is written. Returns
// whether the database was changed.
bool GrabaDfg(const QString &Clave, const QVariant &Valor, const QString &ValorAux = QString(),
              bool PoliticaNegocio = false, const QString &Grupo = QStringLiteral("DATOS"), bool Recortar = true,
              bool Borrar = false);
// The same two on the statistics database (no group condition).
QString CfgQM(const QString &Clave, QString *ValorAux = nullptr);
bool GrabaCfgQM(const QString &Clave, const QVariant &Valor, const QString &ValorAux, bool PoliticaNegocio,
                const QString &Grupo, bool Recortar);
