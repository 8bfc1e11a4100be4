#pragma once
// Utilities that read the database or the configuration.
#include <QDateTime>
#include <QString>
#include <QVariant>

// Minutes as hours and minutes; the separator is the configuration key
// "SeparadorHora" (":" when blank or when ForzarDosPuntos).
QString FormatoHorasMinutos(const QVariant &Minutos, qint32 &Horas, qint32 &Resto, bool ForzarDosPuntos);
// The first and last day ("dd/mm/yyyy") of a fiscal period (PERIODO when
// none is given); shows a message when the period has no row.
void ObtenerFechasEjercicio(QString &Desde, QString &Hasta, const QVariant &Periodo = QVariant());
// The database server's date and time; the workstation's when the server
// gives none (or the configured operation date when UTILIZARFECHADIA).
QDateTime FechaServidor();
// A date read from a database value (a date, or a text in ISO or day-first form).
QDateTime FechaDeValor(const QVariant &v);
