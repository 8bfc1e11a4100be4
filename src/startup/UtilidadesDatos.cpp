/*
 * Implements helpers that read the database or the configuration. All the queries go through
 * Principal::consultar. FechaDeValor turns whatever the driver returns (a date, a date-time or a
 * text) into a QDateTime, and both ObtenerFechasEjercicio and FechaServidor read their dates
 * through it. FormatoHorasMinutos reads the separator from the configuration and delegates to
 * ModGlobal::FormatoHorasMinutosCon.
 */
#include "UtilidadesDatos.h"

#include "Configuracion.h"
#include "DateText.h"
#include "ModGlobal.h"
#include "MsgBox.h"
#include "Principal.h"
#include "Utilidades.h"

#include <stdexcept>

QString FormatoHorasMinutos(const QVariant &Minutos, qint32 &Horas, qint32 &Resto, bool ForzarDosPuntos)
{
    QString separador = Cfg(QStringLiteral("SeparadorHora"));
    if (ForzarDosPuntos || separador.trimmed().isEmpty())
        separador = QStringLiteral(":");
    bool ok = false;
    // A comma is turned into a point so that "90,5" parses. An empty or non-numeric value throws
    // instead of reading as zero.
    const double minutos = Minutos.toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (!ok)
        throw std::invalid_argument("FormatoHorasMinutos: no es un numero");
    return ModGlobal::FormatoHorasMinutosCon(minutos, Horas, Resto, separador);
}

QDateTime FechaDeValor(const QVariant &v)
{
    // A null or invalid value gives an invalid QDateTime, which callers check with isValid or
    // format as an empty text.
    if (v.isNull() || !v.isValid())
        return {};
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    const QString t = v.toString().trimmed();
    // The formats are tried in order, and the first valid parse wins. A text with milliseconds
    // fails the plain seconds form and matches the ".zzz" one. Anything else falls back to
    // platform::parseDate at midnight.
    for (const char *formato :
         {"yyyy-MM-dd hh:mm:ss", "yyyy-MM-ddThh:mm:ss", "yyyy-MM-dd hh:mm:ss.zzz", "yyyy-MM-dd hh:mm", "yyyy-MM-dd"}) {
        const QDateTime d = QDateTime::fromString(t, QLatin1String(formato));
        if (d.isValid())
            return d;
    }
    const QDate d = platform::parseDate(t);
    return d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime();
}

void ObtenerFechasEjercicio(QString &Desde, QString &Hasta, const QVariant &Periodo)
{
    const QVariant periodo = Periodo.isValid() ? Periodo : QVariant(int(ModGlobal::PERIODO));
    // Cleared first, so a failed query or a missing period leaves both texts empty.
    Desde.clear();
    Hasta.clear();
    QList<QSqlRecord> filas;
    if (!Principal::consultar(QStringLiteral("SELECT * FROM MV_EJERCICIOS  with(nolock)  WHERE PERIODO = ?"), {periodo},
                              &filas))
        return;
    if (filas.isEmpty()) {
        platform::MsgBox(
            QStringLiteral("No se han creado Ejercicios!!!") + QChar(13)
                + QStringLiteral("Para crear un Ejercicio debe hacerlo desde la configuración del sistema"),
            vb::vbOKOnly);
        return;
    }
    // Only the first row is read. A date that does not parse formats as "".
    Desde = FechaDeValor(filas.first().value(QStringLiteral("Fecha DESDE"))).toString(QStringLiteral("dd/MM/yyyy"));
    Hasta = FechaDeValor(filas.first().value(QStringLiteral("Fecha Hasta"))).toString(QStringLiteral("dd/MM/yyyy"));
}

QDateTime FechaServidor()
{
    QList<QSqlRecord> filas;
    if (Principal::abierta() && Principal::consultar(QStringLiteral("select  getDate() as fecha"), {}, &filas)
        && !filas.isEmpty()) {
        const QDateTime d = FechaDeValor(filas.first().value(0));
        if (d.isValid())
            return QDateTime(d.date(), QTime(d.time().hour(), d.time().minute(), d.time().second()));
    }
    // With UTILIZARFECHADIA set, the configured FECHAOPERHASTA at midnight comes before the
    // workstation clock, but only when it parses.
    if (ModGlobal::UTILIZARFECHADIA) {
        const QDate operacion = platform::parseDate(Cfg(QStringLiteral("FECHAOPERHASTA")));
        if (operacion.isValid())
            return QDateTime(operacion, QTime(0, 0));
    }
    return QDateTime::currentDateTime();
}
