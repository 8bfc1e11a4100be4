#include "ImprimirComprobante.h"

#include "Configuracion.h"
#include "DataServices.h"
#include "DatosEmpresa.h"
#include "DB_Dll.h"
#include "FilasAuxiliares.h"
#include "ImprimirAsiento.h"
#include "MediosDePago.h"
#include "ModGlobal.h"
#include "ModImprimeEnComandera.h"
#include "MsgBox.h"
#include "NombreReporte.h"
#include "PasosImpresion.h"
#include "PrintObject.h"
#include "Currency.h"
#include "TextUtil.h"

#include <QLocale>

namespace impresion {

namespace {

const QString kRutina = QStringLiteral("ImprimirComprobante");

QList<QVariantMap> leer(const QString &sql, const QVariantList &valores)
{
    Sentencias s(DB_Dll::Main());
    return s.filas(sql, valores);
}

// A formula value between apostrophes: one line, apostrophes doubled.
QString f(const QString &valor)
{
    return platform::formulaText(valor);
}

QString cfg(const char *clave)
{
    return Cfg(QString::fromLatin1(clave));
}

QString codigo(const QString &tc)
{
    return platform::codeWidth(tc, 4);
}

void unir(QString &seleccion, const QString &condicion)
{
    seleccion = seleccion.trimmed().isEmpty() ? condicion : seleccion + QStringLiteral(" AND ") + condicion;
}

// Amounts of the payment footer: plain, at most four decimals, no trailing zeros.
QString montoPie(double v)
{
    if (v == 0)
        return QString();
    QString t = QString::number(v, 'f', 4);
    while (t.contains(QLatin1Char('.')) && (t.endsWith(QLatin1Char('0')) || t.endsWith(QLatin1Char('.'))))
        t.chop(1);
    return t.replace(QLatin1Char('.'), QLocale().decimalPoint());
}

void mensajeFaltaFormulario(const QString &archivo)
{
    platform::MsgBox(QStringLiteral("No se encuentra el Formulario ") + archivo, vb::vbInformation,
                     QStringLiteral("Atención"));
}

bool existe(const QString &archivo)
{
    return !archivo.isEmpty() && ExisteArchivoReporte(archivo);
}

void fijarImpresora(const QString &texto)
{
    QString nombre, puerto;
    DividirImpresora(texto, &nombre, &puerto);
    platform::PrintObject &po = platform::printObject();
    po.setPrinterName(nombre);
    po.setPrinterDriver(nombre);
    po.setPrinterPort(puerto);
}

// One print; a failure of the engine goes to the error routine.
void imprimir(const QString &archivo, const QStringList &orden, const QString &seleccion, const QStringList &formulas,
              const QStringList &subreportes)
{
    platform::PrintObject &po = platform::printObject();
    const QStringList fm = formulas + QStringList(5 - formulas.size(), QString());
    const QStringList sr = subreportes + QStringList(3 - subreportes.size(), QString());
    if (!po.print(archivo, orden, seleccion, ModGlobal::CadenaDSN, fm[0], fm[1], fm[2], fm[3], fm[4], sr[0], sr[1],
                  sr[2]))
        throw FalloPaso{po.lastError(), 20545};
}

} // namespace

void DividirImpresora(const QString &texto, QString *nombre, QString *puerto)
{
    const QString t = texto.trimmed();
    const int barra = t.indexOf(QLatin1Char('|'));
    *nombre = (barra < 0 ? t : t.left(barra)).trimmed();
    *puerto = barra < 0 ? QString() : t.mid(barra + 1).trimmed();
}

QString FormulaPieDePago(const QString &tc, const QString &idComprobante)
{
    const MediosDePago m = ObtieneMediosDePagoComprobante(tc, idComprobante);
    QString prefijo =
        (m.descEfectivo.trimmed() + m.descTarjeta.trimmed() + m.descOtros.trimmed() + m.descCheque.trimmed()).isEmpty()
        ? QString()
        : QStringLiteral("Su pago: ");
    QString leyenda = cfg("LEYENDACOMPROBANTES").trimmed();
    // The company's legend speaks of local-currency prices: a document in a
    // foreign currency prints its currency and rate instead.
    const QList<QVariantMap> moneda =
        leer(QStringLiteral("SELECT Moneda FROM V_MV_CPTE WHERE TC = ? AND IDCOMPROBANTE = ?"),
             {tc.trimmed(), idComprobante.trimmed()});
    if (!moneda.isEmpty()) {
        const QString codigo = platform::nz(campo(moneda.first(), QStringLiteral("Moneda"))).trimmed();
        if (!codigo.isEmpty() && codigo != QLatin1String("0") && codigo != QLatin1String("1"))
            leyenda.clear();
    }
    if (!leyenda.isEmpty()) {
        if (m.importeEfectivo + m.importeTarjeta + m.importeOtros + m.importeCheque != 0)
            leyenda = QStringLiteral("                      -> (") + leyenda + QLatin1Char(')');
        else
            prefijo.clear();
    }
    return QStringLiteral("PieDePagina = '")
        + f(prefijo + m.descEfectivo + QLatin1Char(' ') + montoPie(m.importeEfectivo) + QLatin1Char(' ') + m.descTarjeta
            + QLatin1Char(' ') + montoPie(m.importeTarjeta) + QLatin1Char(' ') + m.descOtros + QLatin1Char(' ')
            + montoPie(m.importeOtros) + m.descCheque + QLatin1Char(' ') + montoPie(m.importeCheque) + leyenda)
        + QLatin1Char('\'');
}

QString CondicionArea(const QString &tc, const QString &idComprobante, const QString &valorAux)
{
    const QString aux = valorAux.trimmed();
    const int barra = aux.indexOf(QLatin1Char('|'));
    if (aux.isEmpty() || barra < 0)
        return QString();
    // Heading and unit codes are bound values, not SQL text.
    QStringList rubros, unidades;
    for (const QString &r : aux.left(barra).split(QLatin1Char(',')))
        if (!r.trimmed().isEmpty())
            rubros << platform::codeWidth(r.trimmed(), 4);
    for (const QString &u : aux.mid(barra + 1).split(QLatin1Char(',')))
        if (!u.trimmed().isEmpty())
            unidades << platform::codeWidth(u.trimmed(), 4);
    if (rubros.isEmpty() && unidades.isEmpty())
        return QString();
    QString sql = QStringLiteral(
        "SELECT b.IDARTICULO FROM V_MV_Cpte a LEFT JOIN V_MV_CpteInsumos b ON a.TC = b.TC AND "
        "a.IDCOMPROBANTE = b.IDCOMPROBANTE AND a.IDCOMPLEMENTO = b.IDCOMPLEMENTO "
        "LEFT JOIN V_MA_ARTICULOS c ON b.IDARTICULO = c.IDARTICULO WHERE a.TC = ? AND a.IDCOMPROBANTE = ?");
    QVariantList valores{tc, idComprobante};
    const auto grupo = [&](const QStringList &codigos, const char *columna) {
        QStringList t;
        for (const QString &c : codigos) {
            t << QStringLiteral("%1 = ?").arg(QLatin1String(columna));
            valores << c;
        }
        sql += QStringLiteral(" AND (") + t.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    };
    if (!rubros.isEmpty())
        grupo(rubros, "c.idrubro");
    if (!unidades.isEmpty())
        grupo(unidades, "a.unegocio");
    sql += QStringLiteral(" ORDER BY b.ID");
    QStringList terminos;
    for (const QVariantMap &r : leer(sql, valores)) {
        const QString art = platform::nz(campo(r, QStringLiteral("IDARTICULO"))).trimmed();
        if (!art.isEmpty())
            terminos << QStringLiteral("{AUX_MV_CPTE.IDARTICULO} = '") + f(art) + QLatin1Char('\'');
    }
    terminos.removeDuplicates();
    return terminos.isEmpty() ? QString()
                              : QStringLiteral("(") + terminos.join(QStringLiteral(" or ")) + QLatin1Char(')');
}

EleccionReporte SeleccionPorTipo(ParametrosImpresion &p, bool esStock, const QString &destinoDefault)
{
    EleccionReporte e;
    e.referencia = p.claveReporte;
    const QString id = p.idComprobante.trimmed();
    const QString letra = p.idComprobante.mid(12, 1);
    const QString clave = p.tc + QLatin1Char('-') + letra;
    const QString estacion = ClaveEstacionImpresion();
    // The rows of this print's own preparation (another window of the station may have prepared since).
    const QString propias = p.preparacion == 0
        ? QString()
        : QStringLiteral(" AND {AUX_MV_CPTE.Preparacion} = ") + QString::number(p.preparacion);
    const auto reporte = [&](QString k, const QString &s, const QString &idDoc) {
        const QString principal = NombreReporte(k, s, &e.archivos, idDoc);
        e.referencia = principal;
    };
    static const std::initializer_list<const char *> retenciones{"RETIGAN", "RETIBR", "RETIVA", "RETSUSS"};
    if (esStock) {
        unir(p.seleccion, QStringLiteral(" {V_MV_STOCK.TC} = '") + f(p.tc) + QLatin1Char('\''));
        if (!p.sinIdComprobante)
            unir(p.seleccion, QStringLiteral("{V_MV_STOCK.IDCOMPROBANTE} = '") + f(id) + QStringLiteral("' "));
        p.orden[0].clear();
        reporte(QStringLiteral("STK5"), QString(), QString());
    }
    const QString t = p.tc.trimmed();
    const QString condId = QStringLiteral("{V_MV_CPTE.IDCOMPROBANTE} = '") + f(id)
        + QStringLiteral("' AND {V_MV_CPTE.IDCOMPLEMENTO} = ") + p.idComplemento
        + QStringLiteral(" AND {Aux_MV_CPte.USUARIO} = '") + f(estacion) + QLatin1Char('\'') + propias;
    if (platform::isOneOf(t,
                          {"OT", "PR", "RM", "FC", "FCE", "NC", "NCFP", "ND", "FP", "NP", "GF", "TK", "TKFC", "REC",
                           "EEFC", "EENC", "EEND"})) {
        unir(p.seleccion, QStringLiteral(" {V_MV_CPTE.TC} = '") + f(codigo(p.tc)) + QLatin1Char('\''));
        if (!p.sinIdComprobante)
            unir(p.seleccion, condId);
        reporte(clave, QString(), id);
        if (platform::sameText(p.claveReporte.trimmed(), "OT2")) {
            const auto variante = [](const QString &a) {
                if (a.size() < 4)
                    throw FalloPaso{QStringLiteral("Nombre de formulario no válido: ") + a};
                return a.left(a.size() - 4) + QStringLiteral("2.rpt");
            };
            e.referencia = variante(e.referencia);
            for (QString &a : e.archivos)
                a = variante(a);
        }
    } else if (platform::sameText(t, "OP")) {
        unir(p.seleccion, QStringLiteral(" {V_MV_CPTE.TC} = '") + f(codigo(p.tc)) + QLatin1Char('\''));
        if (!p.sinIdComprobante)
            unir(p.seleccion, QStringLiteral("{V_MV_CPTE.IDCOMPROBANTE} = '") + f(id) + QStringLiteral("' "));
        p.orden[0] = QStringLiteral("+{V_Mv_CpteInsumos.Id}");
        reporte(clave, QString(), QString());
    } else if (platform::sameText(t, "PE")) {
        // The order itself only (without a condition every document with
        // lines would print as a consumption slip).
        unir(p.seleccion,
             QStringLiteral("{V_MV_CPTE.IDCOMPROBANTE} = '") + f(id) + QStringLiteral("' AND {V_MV_CPTE.TC} = 'PE'"));
        p.orden[0].clear();
        reporte(QStringLiteral("ParteConsumoPE"), QString(), QString());
    } else if (platform::sameText(t, "IR")) {
        unir(p.seleccion, QStringLiteral(" {V_MV_STOCK.TC} = 'IR'"));
        if (!p.sinIdComprobante)
            unir(p.seleccion, QStringLiteral("{V_MV_STOCK.IDCOMPROBANTE} = '") + f(id) + QStringLiteral("' "));
        p.orden[0].clear();
        reporte(QStringLiteral("IR-OC"), QString(), QString());
    } else if (platform::isOneOf(t, {"PEC", "PECO", "PEBA", "PEBR"})) {
        if (platform::sameText(t, "PEC")) {
            platform::PrintObject &po = platform::printObject();
            if (platform::sameText(destinoDefault, "Impresora")) {
                p.destino = po.printerDestination();
                po.setDestination(p.destino);
            } else {
                po.setDestination(po.windowDestination());
            }
        }
        unir(p.seleccion,
             QStringLiteral("{V_MV_CPTE.IDCOMPROBANTE} = '") + f(id) + QStringLiteral("' AND {V_MV_CPTE.TC} = 'PE'"));
        reporte(platform::sameText(t, "PEC")        ? QStringLiteral("COMANDA")
                    : platform::sameText(t, "PECO") ? QStringLiteral("COMANDA_COCINA")
                    : platform::sameText(t, "PEBA") ? QStringLiteral("COMANDA_BAR")
                                                    : QStringLiteral("COMANDA_BAR2"),
                QString(), QString());
    } else if (platform::sameText(t, "T3")) {
        if (!p.sinIdComprobante)
            p.seleccion = QStringLiteral("({v_mv_cpte.tc} = 'OT') and (")
                + QStringLiteral("{V_MV_CPTE.IDCOMPROBANTE} = '") + f(id) + QStringLiteral("' ") + QLatin1Char(')');
        reporte(QStringLiteral("RP_MV_3ros"), estacion, QString());
    } else if (platform::sameText(t, "LQ")) {
        p.seleccion =
            QStringLiteral("{V_MV_CPTE.IDCOMPROBANTE} = '") + f(id) + QStringLiteral("' AND {V_MV_CPTE.TC} = 'OT'");
        reporte(QStringLiteral("RP_Liq_Com"), estacion, QString());
    } else if (platform::isOneOf(t, {"STK5", "STK7"})) {
        if (!platform::sameText(e.referencia, "STK5CLIENTE"))
            reporte(clave, QString(), QString());
    } else if (platform::sameText(t, "OPG")) {
        p.seleccion = QStringLiteral("{V_MV_CPTE.TC} = '") + f(codigo(p.tc)) + QLatin1Char('\'');
        if (!platform::isOneOf(e.referencia, retenciones)) {
            reporte(clave, QString(), QString());
            if (!p.sinIdComprobante)
                unir(p.seleccion,
                     QStringLiteral(" {V_MV_CPTE.IDCOMPROBANTE} = '") + f(id)
                         + QStringLiteral("' and {AUX_MV_CPTE.USUARIO} = '") + f(estacion) + QLatin1Char('\'')
                         + propias);
        } else {
            // A withholding certificate prints from the report file of its key, as for "PG" (without one
            // nothing would print).
            const QString k = e.referencia;
            if (!p.sinIdComprobante)
                unir(p.seleccion, QStringLiteral(" {V_MV_CPTE.IDCOMPROBANTE} = '") + f(id) + QLatin1Char('\''));
            reporte(k, QString(), QString());
        }
    } else if (platform::isOneOf(t, {"PG", "PGFP"})) {
        if (platform::isOneOf(e.referencia, retenciones)) {
            const QString k = e.referencia;
            p.seleccion = QStringLiteral("{V_MV_CPTE.TC} = '") + f(codigo(p.tc)) + QLatin1Char('\'');
            if (!p.sinIdComprobante)
                unir(p.seleccion, QStringLiteral(" {V_MV_CPTE.IDCOMPROBANTE} = '") + f(id) + QLatin1Char('\''));
            reporte(k, QString(), QString());
        } else {
            p.seleccion = QStringLiteral("{AUX_MV_CPTE.TC} = '") + f(codigo(p.tc)) + QLatin1Char('\'');
            unir(p.seleccion, QStringLiteral("{AUX_MV_CPTE.USUARIO} = '") + f(estacion) + QLatin1Char('\'') + propias);
            if (!p.sinIdComprobante)
                unir(p.seleccion,
                     QStringLiteral(" {AUX_MV_CPTE.IDCOMPROBANTE} = '") + f(id)
                         + QStringLiteral("' AND {AUX_MV_CPTE.IDCOMPLEMENTO} = ") + p.idComplemento);
            reporte(QStringLiteral("LiqOPG"), QString(), QString());
        }
    } else if (platform::isOneOf(t, {"CB", "CBCT", "CBFP"})) {
        unir(p.seleccion, QStringLiteral(" {AUX_MV_CPTE.TC} = '") + f(codigo(p.tc)) + QLatin1Char('\''));
        unir(p.seleccion,
             QStringLiteral(" {AUX_MV_CPTE.IDCOMPROBANTE} = '") + f(id)
                 + QStringLiteral("' AND {AUX_MV_CPTE.IDCOMPLEMENTO} = ") + p.idComplemento);
        unir(p.seleccion, QStringLiteral(" {AUX_MV_CPTE.USUARIO} = '") + f(estacion) + QLatin1Char('\'') + propias);
        p.orden = QStringList{QString()};
        reporte(clave, QString(), QString());
    } else if (platform::sameText(t, "AutOt")) {
        unir(p.seleccion, QStringLiteral(" {V_MV_CPTE.TC} = '") + f(codigo(QStringLiteral("OT"))) + QLatin1Char('\''));
        if (!p.sinIdComprobante)
            unir(p.seleccion, condId);
        p.orden[0] = QStringLiteral("+{Aux_Mv_Cpte.ID}");
        reporte(QStringLiteral("AutOT"), QString(), QString());
        e.archivos = QStringList{e.referencia, e.referencia, e.referencia, e.referencia};
    } else if (platform::isOneOf(t, {"RMC", "OC", "FCC", "NCC", "LNCC", "NCCP", "NDC", "LNDC", "FPC", "LQCO"})) {
        unir(p.seleccion,
             QStringLiteral("{C_MV_CPTE.IDCOMPROBANTE} = '") + f(id) + QStringLiteral("' AND {C_MV_CPTE.TC} = '") + f(t)
                 + QLatin1Char('\''));
        reporte(clave, QString(), QString());
    }
    return e;
}

void ImprimirComprobante(ParametrosImpresion &p)
{
    if (p.preparacion == 0)
        p.preparacion = UltimaPreparacion();
    // No other preparation of the process deletes these rows before the last copy.
    const ImpresionEnCurso enCurso(p.preparacion);
    platform::PrintObject &po = platform::printObject();
    if (p.orden.isEmpty())
        p.orden << QString();
    bool esStock = false;
    try {
        // 1. Accounting and stock types.
        Paso(kRutina, [&] {
            const auto sistema = [&](const char *s) {
                return !leer(QStringLiteral("SELECT TOP 1 CODIGO FROM V_TA_CPTE WHERE CODIGO = ? AND SISTEMA = ?"),
                             {p.tc, QString::fromLatin1(s)})
                            .isEmpty();
            };
            if (sistema("CONTABLE") || platform::isOneOf(p.tc, {"NCPE", "RN"}))
                p.esContable = true;
            esStock = sistema("STOCK");
        });
        // 2. Journal entries instead of a document.
        if (p.esContable) {
            Paso(kRutina, [&] {
                ImprimeAsientosComprobante(p.tc, p.idComprobante, p.fecha,
                                           platform::sameText(p.modo.trimmed(), "Asientos con Centro de Costo"));
            });
            return;
        }
    } catch (const PasoAbandonado &) {
        return;
    }
    try {
        // 3. Business unit and the company's legal data.
        QString unidad, nombre, cuit, inicio, ingresos, condicion, pdv, domicilio;
        Paso(kRutina, [&] {
            if (platform::isOneOf(p.tc,
                                  {"OT", "PR", "RM", "FC", "FCE", "NC", "NCFP", "ND", "FP", "NP", "GF", "TK", "TKFC",
                                   "CB", "CBFP", "CBCT", "OPG", "PG", "REC"})) {
                const QList<QVariantMap> u =
                    leer(QStringLiteral("SELECT UNegocio FROM v_mv_cpte WHERE TC = ? AND IDCOMPROBANTE = ?"),
                         {p.tc, p.idComprobante});
                unidad = u.isEmpty() ? QString() : platform::nz(campo(u.first(), QStringLiteral("UNegocio")));
            }
            try {
                lookup::DatosEmpresaUnidadNegocio(unidad, nombre, cuit, inicio, ingresos, condicion, pdv, domicilio);
            } catch (const std::exception &ex) {
                throw FalloPaso{QString::fromLocal8Bit(ex.what()), 13};
            }
        });
        // 4. The address text.
        const QString direccion = cfg("CALLE").trimmed() + QLatin1Char(' ') + cfg("NUMERO").trimmed()
            + QStringLiteral(" (") + cfg("CPOSTAL").trimmed() + QStringLiteral(") ") + cfg("Localidad").trimmed()
            + QStringLiteral(" - ") + cfg("PROVINCIA").trimmed() + QStringLiteral(" Tel:") + cfg("TELEFONO").trimmed();
        // 5. The formula list.
        QStringList formulas;
        const QString fLocalidad = QStringLiteral("Localidad= '") + f(cfg("LOCALIDAD")) + QLatin1Char('\'');
        const QString fCodigoPostal = QStringLiteral("CodigoPostal= '") + f(cfg("CPOSTAL")) + QLatin1Char('\'');
        const QString fTelefono =
            QStringLiteral("Telefono= 'Telefono:") + f(cfg("TELEFONO").trimmed()) + QLatin1Char('\'');
        if (!platform::sameText(p.tc, "IR") && !esStock)
            formulas << QStringLiteral("NombreEmpresa = '") + f(nombre) + QLatin1Char('\'')
                     << QStringLiteral("Direccion = '") + f(direccion) + QLatin1Char('\'') << fLocalidad
                     << fCodigoPostal << fTelefono;
        QStringList direccionT3;
        if (!esStock)
            direccionT3 << QStringLiteral("Direccion = '") + f(direccion) + QLatin1Char('\'')
                        << QStringLiteral(" ") + fLocalidad << fCodigoPostal << fTelefono;
        if (!platform::isOneOf(p.claveReporte.trimmed(), {"STK5", "STK7", "RMC", "STK5CLIENTE"})
            && !platform::isOneOf(p.tc, {"T3", "IR"}) && !esStock) {
            Paso(kRutina, [&] {
                const QList<QVariantMap> c =
                    leer(QStringLiteral("SELECT TOP 1 DESCRIPCION FROM TA_CONDIVA WHERE LTRIM(RTRIM(Codigo)) = ?"),
                         {condicion.trimmed()});
                formulas << QStringLiteral("Condicion IVA= 'IVA:")
                        + f(c.isEmpty() ? QString() : platform::nz(campo(c.first(), QStringLiteral("DESCRIPCION"))))
                        + QLatin1Char('\'');
            });
            formulas << QStringLiteral("CUIT= 'CUIT:") + f(cuit) + QLatin1Char('\'');
        }
        if (!esStock)
            formulas += p.formulasExtra;
        // 6. The printer row of the type, letter and station.
        QString impresora, destinoDefault, estacion;
        int copias = 0, lineas = 0;
        ObtieneImpresoraComprobante(platform::sameText(p.tc, "PEC") ? QStringLiteral("PE") : p.tc,
                                    p.idComprobante.mid(12, 1), impresora, copias, lineas, destinoDefault, estacion);
        // 7. Electronic document.
        bool electronico = false;
        Paso(kRutina, [&] {
            electronico =
                !leer(QStringLiteral("SELECT TOP 1 TC FROM V_MV_CPTE_ELECTRONICOS WHERE TC = ? AND IDCOMPROBANTE = ?"),
                      {p.tc, p.idComprobante})
                     .isEmpty();
        });
        if (electronico) {
            copias = int(platform::Currency::fromText(cfg("copias_efactura")).toDouble());
            if (copias == 0)
                copias = 1;
        }
        // 8. One copy when asked.
        if (p.copiaUnica)
            copias = 1;
        // 9. Selection, sort field and report files of the family.
        EleccionReporte eleccion;
        Paso(kRutina, [&] { eleccion = SeleccionPorTipo(p, esStock, destinoDefault); });
        // 10. The payment footer of invoices.
        if (platform::isOneOf(p.tc, {"FC", "FP"}))
            Paso(kRutina, [&] { formulas << FormulaPieDePago(p.tc, p.idComprobante); });
        // 11. The formula list (with its empty last entry).
        po.setFormulas(formulas + QStringList{QString()}, 0);
        // 12. Destination and printer.
        if (p.destino == -1) {
            if (platform::sameText(destinoDefault, "Pantalla") || platform::sameText(destinoDefault, "Ninguno"))
                p.destino = po.windowDestination();
            else if (platform::sameText(destinoDefault, "Impresora"))
                p.destino = po.printerDestination();
            else if (platform::sameText(destinoDefault, "E-M@ail"))
                p.destino = po.mailDestination();
        }
        if (p.destino == -1)
            p.destino = 0;
        po.setDestination(p.destino);
        if (po.destination() == po.printerDestination())
            fijarImpresora(impresora);
        // 13. At least one copy.
        if (copias == 0)
            copias = 1;
        // 14. Special destinations.
        if (platform::sameText(destinoDefault, "Selectivo")) {
            po.finish(30);
            return;
        }
        if (destinoDefault.startsWith(QLatin1String("Controlador Fiscal:"), Qt::CaseInsensitive)
            && !platform::sameText(data::executableName(), "RP_POSTRAL")) {
            po.finish(30);
            return;
        }
        if (destinoDefault.contains(QLatin1String("Comandera"), Qt::CaseInsensitive)) {
            if (p.tc.left(2).compare(QLatin1String("PE"), Qt::CaseInsensitive) == 0)
                ImprimeEnComandera(QStringLiteral("PE"), p.idComprobante, destinoDefault,
                                   platform::sameText(p.tc, "PECO"), platform::isOneOf(p.tc, {"PEBA", "PEBR"}));
            else
                ImprimeEnComandera(p.tc, p.idComprobante, destinoDefault, false, false);
            po.finish(30);
            return;
        }
        const QString empresaT3 = QStringLiteral("Empresa='") + f(cfg("Nombre")) + QLatin1Char('\'');
        const QStringList electronicas = [&](const QString &leyenda) {
            return QStringList{QStringLiteral("NombreEmpresa='") + f(nombre) + QLatin1Char('\''),
                               QStringLiteral("Localidad='Ingresos Brutos: ") + f(ingresos) + QLatin1Char('\''),
                               QStringLiteral("Direccion='Inicio de Actividades: ") + f(inicio) + QLatin1Char('\''),
                               QStringLiteral("Encabezado='") + f(direccion) + QLatin1Char('\''),
                               QStringLiteral("CodigoPostal='") + f(leyenda) + QStringLiteral("' ")};
        }(QString());
        const QStringList sinSub;
        // 15. The copies, or one named report file.
        if (p.modo.trimmed().isEmpty() || platform::sameText(p.modo.trimmed(), "Todos")) {
            int indice = 0;
            QString ultimo;
            for (int n = 1; n <= copias; ++n) {
                if (po.destination() == po.printerDestination())
                    fijarImpresora(impresora);
                indice = qMin(indice + 1, 4);
                const QString archivo = eleccion.archivos.value(indice - 1);
                const QString leyenda = n == 1 ? QStringLiteral("ORIGINAL")
                    : n == 2                   ? QStringLiteral("DUPLICADO")
                                               : QStringLiteral("TRIPLICADO");
                if (platform::isOneOf(p.tc, {"T3", "LQ"})) {
                    if (!existe(archivo))
                        mensajeFaltaFormulario(archivo);
                    else
                        Paso(kRutina, [&] {
                            imprimir(archivo, p.orden, p.seleccion, QStringList{empresaT3} + direccionT3, sinSub);
                        });
                    ultimo = archivo;
                    continue;
                }
                if (!existe(archivo)) {
                    mensajeFaltaFormulario(archivo);
                    ultimo = archivo;
                    continue;
                }
                if (po.destination() == po.windowDestination() && !ultimo.isEmpty() && ultimo == archivo) {
                    ultimo = archivo;
                    continue;
                }
                Paso(kRutina, [&] {
                    if (platform::isOneOf(p.tc, {"RMC", "OC", "FCC", "NCCP", "NCC", "LNCC", "NDC", "LNDC", "FPC"}))
                        imprimir(archivo, p.orden, p.seleccion, {},
                                 {QStringLiteral("RP_CPTESER"), QString(), QStringLiteral("RP_CpteObs")});
                    else if (platform::isOneOf(p.claveReporte,
                                               {"RETIGAN", "RETIBR", "RETIVA", "RETSUSS", "STK5CLIENTE"}))
                        imprimir(eleccion.referencia, p.orden, p.seleccion, {}, sinSub);
                    else if (platform::isOneOf(p.tc.trimmed(), {"OPG", "PG"}))
                        imprimir(archivo, p.orden, p.seleccion, {},
                                 platform::sameText(cfg("ImpresionPagosConSubReporte"), "SI")
                                     ? QStringList{QStringLiteral("OPGSR")}
                                     : sinSub);
                    else if (!platform::sameText(p.tc, "OP") && electronico) {
                        QStringList e = electronicas;
                        e[4] = QStringLiteral("CodigoPostal='") + leyenda + QStringLiteral("' ");
                        imprimir(archivo, p.orden, p.seleccion, e, sinSub);
                    } else if (!platform::sameText(p.tc, "OP"))
                        imprimir(archivo, p.orden, p.seleccion,
                                 {QString(), QString(), QString(),
                                  QStringLiteral("Encabezado = '") + leyenda + QLatin1Char('\'')},
                                 sinSub);
                    else
                        imprimir(archivo, p.orden, p.seleccion, {}, {QStringLiteral("opSub")});
                });
                // Area prints of an order note, once per copy.
                if (platform::sameText(p.tc, "NP") && !electronico) {
                    QList<QVariantMap> areas;
                    Paso(kRutina, [&] {
                        areas =
                            leer(QStringLiteral(
                                     "SELECT * FROM TA_CONFIGURACION WHERE CLAVE LIKE ? ESCAPE '\\' ORDER BY CLAVE"),
                                 {QStringLiteral("NPS\\_IMPRESION\\_%")});
                    });
                    for (const QVariantMap &a : areas) {
                        Paso(kRutina, [&] {
                            const QString condicionArticulos = CondicionArea(
                                p.tc, p.idComprobante, platform::nz(campo(a, QStringLiteral("ValorAux"))));
                            if (condicionArticulos.isEmpty())
                                return;
                            fijarImpresora(platform::nz(campo(a, QStringLiteral("Valor"))));
                            const QString seleccionArea = p.seleccion.trimmed().isEmpty()
                                ? condicionArticulos
                                : QLatin1Char('(') + p.seleccion + QStringLiteral(") AND ") + condicionArticulos;
                            imprimir(archivo, p.orden, seleccionArea,
                                     {QString(), QString(), QString(),
                                      QStringLiteral("Encabezado = '") + leyenda + QLatin1Char('\'')},
                                     sinSub);
                        });
                    }
                }
                ultimo = archivo;
            }
        } else {
            const QString archivo = p.modo;
            if (platform::isOneOf(p.tc, {"T3", "LQ"})) {
                if (!existe(archivo))
                    mensajeFaltaFormulario(archivo);
                else
                    Paso(kRutina, [&] {
                        imprimir(archivo, p.orden, p.seleccion, QStringList{empresaT3} + direccionT3, sinSub);
                    });
            } else if (!existe(archivo)) {
                mensajeFaltaFormulario(archivo);
            } else {
                Paso(kRutina, [&] {
                    if (platform::isOneOf(p.tc, {"RMC", "OC", "FCC", "NCC", "LNCC", "LNDC", "NDC", "FPC"}))
                        imprimir(archivo, p.orden, p.seleccion, {},
                                 {QStringLiteral("RP_CPTESER"), QString(), QStringLiteral("RP_CpteObs")});
                    else if (platform::isOneOf(eleccion.referencia, {"RETIGAN", "RETIBR", "RETIVA", "STK5CLIENTE"}))
                        imprimir(eleccion.referencia, p.orden, p.seleccion, {}, sinSub);
                    else if (electronico)
                        imprimir(archivo, p.orden, p.seleccion, electronicas, sinSub);
                    else
                        imprimir(archivo, p.orden, p.seleccion, {}, sinSub);
                });
            }
        }
    } catch (const PasoAbandonado &) {
        // The operator left from the error dialog; the closing call runs on every way out.
    }
    // 16. Closing call.
    po.finish(30);
}

} // namespace impresion
