#include "ImprimirAsiento.h"

#include "Configuracion.h"
#include "DB_Dll.h"
#include "FilasAuxiliares.h"
#include "ModGlobal.h"
#include "MsgBox.h"
#include "PasosImpresion.h"
#include "PrintObject.h"
#include "TextUtil.h"

#include <QDate>
#include <QRegularExpression>

namespace impresion {

namespace {
QString q(const QString &valor)
{
    return DB_Dll::SQLValue(valor, QStringLiteral("'"));
}

bool entero(const QString &t)
{
    static const QRegularExpression re(QStringLiteral("^-?[0-9]+$"));
    return re.match(t.trimmed()).hasMatch();
}
} // namespace

bool FormulaAsiento(const QString &tc, const QString &sucursal, const QString &numero, const QString &letra,
                    const QString &mesOperativo, const QString &numeroAsiento, const QVariant &periodo,
                    QString *formula, QString *error, const QDate &fecha)
{
    bool esNumero = false;
    const double p = periodo.toString().trimmed().toDouble(&esNumero);
    if (!esNumero) {
        *error = QStringLiteral("El período del asiento no es un número: ") + periodo.toString();
        return false;
    }
    const QString documento = QStringLiteral("{MV_ASIENTOS.TC} = ") + q(tc.trimmed())
        + QStringLiteral(" AND {MV_ASIENTOS.SUCURSAL} = ") + q(sucursal.trimmed())
        + QStringLiteral(" AND {MV_ASIENTOS.NUMERO} = ") + q(numero.trimmed())
        + QStringLiteral(" AND {MV_ASIENTOS.LETRA} = ") + q(letra.trimmed());
    if (p == 0) {
        // The document's entries of period 0, of the job's day when it has
        // one: an entry of another period or another day of the same
        // document is another job's. The day is compared as a date, so a
        // date stored with its time ("2024-12-22 00:00:00") is that day.
        *formula = QStringLiteral("{MV_ASIENTOS.PERIODO} = ") + q(periodo.toString().trimmed())
            + QStringLiteral(" AND ") + documento;
        if (fecha.isValid())
            *formula += QStringLiteral(" AND {MV_ASIENTOS.FECHA} = Date(%1, %2, %3)")
                            .arg(fecha.year())
                            .arg(fecha.month())
                            .arg(fecha.day());
        return true;
    }
    if (!entero(mesOperativo) || !entero(numeroAsiento)) {
        *error = QStringLiteral("El mes operativo o el número de asiento no es un número");
        return false;
    }
    *formula = QStringLiteral("{MV_ASIENTOS.PERIODO} = ") + q(periodo.toString()) + QStringLiteral(" AND ") + documento
        + QStringLiteral(" AND {MV_ASIENTOS.MES_OPERATIVO} = ") + mesOperativo.trimmed()
        + QStringLiteral(" AND {MV_ASIENTOS.NUMERO ASIENTO} = ") + numeroAsiento.trimmed();
    return true;
}

bool ImprimirAsiento(const QString &tc, const QString &sucursal, const QString &numero, const QString &letra,
                     const QString &mesOperativo, const QString &numeroAsiento, const QVariant &periodo,
                     bool conCentroCosto, bool aPantalla, bool es80mm, const QDate &fecha)
{
    QString formula, error;
    if (!FormulaAsiento(tc, sucursal, numero, letra, mesOperativo, numeroAsiento, periodo, &formula, &error, fecha))
        throw FalloPaso{error, 13};
    platform::PrintObject &po = platform::printObject();
    po.setDestination(aPantalla ? po.windowDestination() : po.printerDestination());
    po.setOption(true);
    const QString reporte = conCentroCosto ? QStringLiteral("AsientoCCosto")
        : es80mm                           ? QStringLiteral("Asientos_80mm")
                                           : QStringLiteral("Asientos");
    const QString sub = conCentroCosto ? QStringLiteral("AsientoSueldosCC") : QString();
    po.setFormulas(QStringList{QString()});
    const bool ok = po.print(reporte, {}, formula, ModGlobal::CadenaDSN,
                             QStringLiteral("EMPRESA = '") + platform::formulaText(Cfg(QStringLiteral("NOMBRE")))
                                 + QLatin1Char('\''),
                             QStringLiteral("ENQUEMONEDA = '1'"), {}, {}, {}, sub, {}, {});
    po.finish(10);
    if (!ok)
        throw FalloPaso{po.lastError(), 20545};
    return ok;
}

void ImprimeAsientosComprobante(const QString &tc, const QString &idComprobante, const QString &fecha,
                                bool conCentroDeCosto)
{
    QDate dia = QDate::fromString(fecha.trimmed().left(10), QStringLiteral("yyyy-MM-dd"));
    if (!dia.isValid())
        dia = QDate::fromString(fecha.trimmed(), QStringLiteral("dd/MM/yyyy"));
    // The day as a date, not as a text: a date stored with its time
    // ("2024-12-22 00:00:00") is of that day (from the day on, before the next).
    QVariantList valores{tc, idComprobante.left(4), idComprobante.mid(4, 8), idComprobante.mid(12, 1)};
    QString porDia;
    if (dia.isValid()) {
        porDia = QStringLiteral("FECHA >= ? AND FECHA < ?");
        valores << dia.toString(QStringLiteral("yyyy-MM-dd")) << dia.addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
    } else {
        porDia = QStringLiteral("FECHA = ?");
        valores << fecha;
    }
    // MV_ASIENTOS without the marker: a user who is not an administrator
    // reads the confidential view.
    const QList<QVariantMap> asientos = FilasLeidas(DB_Dll::Main().LeerFilas(
        QStringLiteral("SELECT TC, SUCURSAL, NUMERO, LETRA, [NUMERO ASIENTO], MES_OPERATIVO, PERIODO FROM MV_ASIENTOS "
                       "WHERE TC = ? AND SUCURSAL = ? AND NUMERO = ? AND LETRA = ? AND ")
            + porDia
            + QStringLiteral(" GROUP BY TC, SUCURSAL, NUMERO, LETRA, [NUMERO ASIENTO], MES_OPERATIVO, PERIODO "
                             "ORDER BY MIN(ID)"),
        valores, DB_Dll::AvisoFallo::Devolver));
    if (asientos.isEmpty()) {
        const QString documento = tc.trimmed() + QLatin1Char(' ') + idComprobante.left(4) + QLatin1Char('-')
            + idComprobante.mid(4, 8) + QLatin1Char('-') + idComprobante.mid(12, 1);
        platform::MsgBox(QStringLiteral("El comprobante %1 no tiene asientos del %2.")
                             .arg(documento, dia.isValid() ? dia.toString(QStringLiteral("dd/MM/yyyy")) : fecha),
                         vb::vbCritical, QStringLiteral("Aviso al Operador"));
        return;
    }
    // An entry of period 0 is selected by its document, its period and the
    // day: one job holds every such entry of the document on that day.
    bool porComprobante = false;
    for (const QVariantMap &a : asientos) {
        const QString periodo = platform::nz(campo(a, QStringLiteral("PERIODO")));
        bool esNumero = false;
        if (periodo.trimmed().toDouble(&esNumero) == 0 && esNumero) {
            if (porComprobante)
                continue;
            porComprobante = true;
        }
        Paso(QStringLiteral("ImprimirComprobante"), [&] {
            ImprimirAsiento(tc, idComprobante.left(4), idComprobante.mid(4, 8), idComprobante.mid(12, 1),
                            platform::nz(campo(a, QStringLiteral("MES_OPERATIVO"))),
                            platform::nz(campo(a, QStringLiteral("NUMERO ASIENTO"))), periodo, conCentroDeCosto, true,
                            false, dia);
        });
    }
}

} // namespace impresion
