#include "ModImprimeEnComandera.h"

#include "Configuracion.h"
#include "DB_Dll.h"
#include "FilasAuxiliares.h"
#include "IniFile.h"
#include "MsgBox.h"
#include "PasosImpresion.h"
#include "ProgramFolder.h"
#include "SysInfo.h"
#include "TextCodec1252.h"
#include "TextUtil.h"

#include <QFile>
#include <QLocale>
#include <QSerialPort>
#include <cmath>

namespace impresion {

RegistroComanderaCfg RegistroComandera;

namespace {

std::function<QDateTime()> g_reloj;

struct Campo {
    int offset, ancho;
};
constexpr Campo kEstacion{0, 254}, kImpresora{254, 150}, kPuerto{404, 5}, kMuestraEnc1{411, 1}, kEnc1{412, 150},
    kMuestraEnc2{562, 1}, kEnc2{563, 150}, kMuestraCpte{713, 1}, kMuestraCliente{714, 1}, kMuestraPie{715, 1},
    kPie{716, 150}, kMuestraPrecios{907, 1};

QString leerCampo(const QByteArray &r, Campo c)
{
    return platform::trimFixed(platform::fromWindows1252(r.mid(c.offset, c.ancho)));
}
bool bandera(const QByteArray &r, Campo c)
{
    return leerCampo(r, c).compare(QLatin1String("S"), Qt::CaseInsensitive) == 0;
}
void escribirCampo(QByteArray &r, Campo c, const QString &v)
{
    const QByteArray b = platform::toWindows1252(v).left(c.ancho);
    r.replace(c.offset, b.size(), b);
}

// "###0.00" with the regional decimal separator, rounded.
QString formato2(double v)
{
    return QLocale().toString(v, 'f', 2).remove(QLocale().groupSeparator());
}

double redondeo2(double v)
{
    return std::nearbyint(std::nearbyint(v * 10000.0) / 100.0) / 100.0;
}

double numero(const QVariant &v, bool *nulo = nullptr)
{
    const bool esNulo = !v.isValid() || v.isNull() || platform::nz(v).trimmed().isEmpty();
    if (nulo)
        *nulo = esNulo;
    return esNulo ? 0.0 : v.toDouble();
}

void aviso(const QString &texto, const QString &titulo)
{
    platform::MsgBox(texto, vb::vbCritical, titulo);
}

} // namespace

void setRelojComandera(std::function<QDateTime()> reloj)
{
    g_reloj = std::move(reloj);
}

RegistroComanderaCfg LeerRegistroComandera(const QByteArray &r)
{
    RegistroComanderaCfg c;
    c.estacion = leerCampo(r, kEstacion);
    c.impresora = leerCampo(r, kImpresora);
    c.puerto = platform::fromWindows1252(r.mid(kPuerto.offset, kPuerto.ancho)); // shown as stored
    c.muestraEncabezado1 = bandera(r, kMuestraEnc1);
    c.encabezado1 = leerCampo(r, kEnc1);
    c.muestraEncabezado2 = bandera(r, kMuestraEnc2);
    c.encabezado2 = leerCampo(r, kEnc2);
    c.muestraComprobante = bandera(r, kMuestraCpte);
    c.muestraCliente = bandera(r, kMuestraCliente);
    c.muestraPie = bandera(r, kMuestraPie);
    c.pie = leerCampo(r, kPie);
    c.muestraPrecios = bandera(r, kMuestraPrecios);
    return c;
}

QByteArray EscribirRegistroComandera(const RegistroComanderaCfg &c)
{
    QByteArray r(kLargoRegistroComandera, ' ');
    const auto sn = [](bool b) { return b ? QStringLiteral("S") : QStringLiteral("N"); };
    escribirCampo(r, kEstacion, c.estacion);
    escribirCampo(r, kImpresora, c.impresora);
    escribirCampo(r, kPuerto, c.puerto);
    escribirCampo(r, kMuestraEnc1, sn(c.muestraEncabezado1));
    escribirCampo(r, kEnc1, c.encabezado1);
    escribirCampo(r, kMuestraEnc2, sn(c.muestraEncabezado2));
    escribirCampo(r, kEnc2, c.encabezado2);
    escribirCampo(r, kMuestraCpte, sn(c.muestraComprobante));
    escribirCampo(r, kMuestraCliente, sn(c.muestraCliente));
    escribirCampo(r, kMuestraPie, sn(c.muestraPie));
    escribirCampo(r, kPie, c.pie);
    escribirCampo(r, kMuestraPrecios, sn(c.muestraPrecios));
    return r;
}

bool ExisteComandera(const QString &impresora)
{
    QFile f(platform::findNoCase(platform::programFolder(), QStringLiteral("Comanderas.cfg")));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QString estacion = (platform::computerName() + QLatin1Char('|') + platform::windowsUserName()).trimmed();
    const QByteArray todo = f.readAll();
    for (qsizetype i = 0; i + kLargoRegistroComandera <= todo.size(); i += kLargoRegistroComandera) {
        RegistroComandera = LeerRegistroComandera(todo.mid(i, kLargoRegistroComandera));
        if (RegistroComandera.estacion.trimmed().compare(estacion, Qt::CaseInsensitive) != 0)
            continue;
        if (RegistroComandera.impresora.trimmed().isEmpty())
            continue;
        if (impresora.trimmed().isEmpty()
            || RegistroComandera.impresora.trimmed().compare(impresora.trimmed(), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString FormatoImporteComandera(const QString &texto, double importe, int ancho)
{
    const QString monto = platform::alignRight(formato2(importe), 7);
    return platform::fitWidth(texto, qMax(0, ancho - 2 - int(monto.size()))) + QStringLiteral("$ ") + monto;
}

QString DispositivoPuertoSerie(const QString &puerto)
{
    const QString nombre = puerto.trimmed().toUpper();
    if (nombre.isEmpty())
        return QString();
    return platform::iniRead(platform::findNoCase(platform::programFolder(), QStringLiteral("Rp_Corvix.settings")),
                             QStringLiteral("PuertosSerie"), nombre, QString())
        .trimmed();
}

bool ArmarTicketComandera(const QString &tc, const QString &idComprobante, bool cocina, bool barra,
                          const RegistroComanderaCfg &reg, QByteArray *ticket)
{
    QByteArray t;
    const auto modo = [&](int n, int a) {
        t += QByteArray("\x1b\x21", 2) + char(n) + QByteArray("\r\x1b\x61", 3) + char(a);
    };
    // Texts reach the device without control characters (a description or a
    // table name holding ESC or GS would open the drawer or cut the paper):
    // only the ticket's own commands are bytes.
    const auto linea = [&](const QString &s) { t += platform::toWindows1252(platform::singleLine(s)) + '\n'; };
    const bool preparacion = cocina || barra;
    Sentencias s(DB_Dll::Main());
    QList<QVariantMap> orden, items;
    Paso(QStringLiteral("ImprimeEnComandera"), [&] {
        orden =
            s.filas(QStringLiteral("SELECT * FROM V_MV_CPTE WHERE TC = ? AND IDCOMPROBANTE = ?"), {tc, idComprobante});
        if (orden.isEmpty())
            throw FalloPaso{QStringLiteral("No se encontró el comprobante ") + tc + QLatin1Char(' ') + idComprobante,
                            3021};
    });
    if (orden.isEmpty())
        return false;
    const QVariantMap &o = orden.first();
    Paso(QStringLiteral("ImprimeEnComandera"), [&] {
        items =
            s.filas(QStringLiteral(
                        "SELECT V_MV_CpteInsumos.IDARTICULO, V_MV_CpteInsumos.DESCRIPCION, V_MV_CpteInsumos.CANTIDAD, "
                        "V_MV_CpteInsumos.Cantidadpreparada, V_MV_CpteInsumos.CANTIDADAFACTURAR, "
                        "V_MV_CpteInsumos.IMPORTE_S_IVA, V_MV_CpteInsumos.IMPORTE, V_MA_ARTICULOS.Pesable, "
                        "V_MA_ARTICULOS.talledefault FROM V_MV_CPTEINSUMOS LEFT OUTER JOIN V_MA_ARTICULOS "
                        "ON V_MV_CpteInsumos.IDARTICULO = V_MA_ARTICULOS.IDARTICULO "
                        "WHERE TC = ? AND IDCOMPROBANTE = ? ORDER BY V_MV_CpteInsumos.ID"),
                    {tc, idComprobante});
    });
    QString mozo;
    Paso(QStringLiteral("ImprimeEnComandera"), [&] {
        const QList<QVariantMap> v =
            s.filas(QStringLiteral("SELECT TOP 1 NOMBRE FROM V_TA_VENDEDORES WHERE LTRIM(RTRIM(IdVendedor)) = ?"),
                    {platform::nz(campo(o, QStringLiteral("IdVendedor"))).trimmed()});
        mozo = v.isEmpty() ? QString() : platform::nz(campo(v.first(), QStringLiteral("NOMBRE"))).trimmed();
    });

    if (reg.muestraEncabezado1) {
        modo(32, 1);
        linea(reg.encabezado1.isEmpty() ? Cfg(QStringLiteral("NOMBRE")).trimmed() : reg.encabezado1);
    }
    if (reg.muestraEncabezado2) {
        modo(0, 1);
        linea(reg.encabezado2.isEmpty()
                  ? Cfg(QStringLiteral("CALLE")).trimmed() + QLatin1Char(' ') + Cfg(QStringLiteral("NUMERO")).trimmed()
                      + QStringLiteral(" - ") + Cfg(QStringLiteral("LOCALIDAD")).trimmed()
                  : reg.encabezado2);
    }
    modo(0, 2);
    linea(QString());
    const QDateTime ahora = g_reloj ? g_reloj() : QDateTime::currentDateTime();
    linea(ahora.toString(QStringLiteral("dd/MM/yy")) + QLatin1Char(' ') + ahora.toString(QStringLiteral("HH:mm")));
    linea(QStringLiteral("MESA:") + platform::nz(campo(o, QStringLiteral("transporte"))).trimmed()
          + QStringLiteral("  Mozo:") + platform::fitWidth(platform::singleLine(mozo), 15).trimmed());
    if (reg.muestraComprobante) {
        modo(0, 2);
        linea(tc + QLatin1Char(' ') + idComprobante);
    }
    if (reg.muestraCliente) {
        modo(0, 0);
        linea(platform::nz(campo(o, QStringLiteral("nombre"))).trimmed());
        linea(QString());
        linea(QString());
    }
    for (const QVariantMap &it : items) {
        QStringList lineas;
        bool incluida = true;
        // A line that cannot be read is left out whole (Ignore skips it).
        const bool leida = Paso(QStringLiteral("ImprimeEnComandera"), [&] {
            const QString descripcion = platform::singleLine(platform::nz(campo(it, QStringLiteral("DESCRIPCION"))));
            const double precio = numero(campo(it, QStringLiteral("IMPORTE")));
            double cantidad = numero(campo(it, QStringLiteral("CANTIDAD")));
            const QString talle = platform::nz(campo(it, QStringLiteral("talledefault"))).toUpper();
            if (cocina) {
                bool n1 = false, n2 = false;
                const double total = numero(campo(it, QStringLiteral("CANTIDAD")), &n1);
                const double hecha = numero(campo(it, QStringLiteral("Cantidadpreparada")), &n2);
                cantidad = (n1 || n2) ? 0 : total - hecha;
                if (cantidad == 0 || !talle.contains(QLatin1Char('C')))
                    incluida = false;
            }
            if (barra && incluida) {
                bool n1 = false, n2 = false;
                const double total = numero(campo(it, QStringLiteral("CANTIDAD")), &n1);
                const double facturar = numero(campo(it, QStringLiteral("CANTIDADAFACTURAR")), &n2);
                cantidad = (n1 || n2) ? 0 : total - facturar;
                if (cantidad == 0 || !talle.contains(QLatin1Char('B')))
                    incluida = false;
            }
            if (!incluida)
                return;
            // A weighed article keeps its weighed quantity (and amount).
            const double importe = redondeo2(precio * cantidad);
            const QString corchete =
                QLatin1Char('[') + formato2(cantidad) + QStringLiteral(" X $ ") + formato2(precio) + QLatin1Char(']');
            auto lineasDescripcion = [&] {
                lineas << formato2(cantidad) + QStringLiteral("  ") + descripcion.left(27);
                for (int desde = 27; desde < 81 && desde < descripcion.size(); desde += 27)
                    lineas << QStringLiteral("      ") + descripcion.mid(desde, 27);
            };
            if (reg.muestraPrecios) {
                lineas << QStringLiteral("\x01"); // mode (0, 0) before the lines
                if (!preparacion) {
                    lineas << corchete << FormatoImporteComandera(descripcion, importe, 33);
                } else {
                    lineasDescripcion();
                }
            } else if (!preparacion) {
                lineas << FormatoImporteComandera(corchete + QLatin1Char(' ') + descripcion, importe, 33);
            } else {
                lineasDescripcion();
            }
        });
        if (!leida || !incluida)
            continue;
        for (const QString &l : lineas) {
            if (l == QLatin1String("\x01"))
                modo(0, 0);
            else
                linea(l);
        }
    }
    linea(QString());
    linea(QString());
    modo(32, 2);
    linea(preparacion ? QString()
                      : QStringLiteral("TOTAL $")
                  + platform::alignRight(formato2(numero(campo(o, QStringLiteral("Importe")))), 9));
    linea(QString());
    if (cocina)
        linea(QStringLiteral("** COCINA **"));
    else if (barra)
        linea(QStringLiteral("** BARRA **"));
    linea(QString());
    linea(QString());
    if (reg.muestraPie && !preparacion) {
        modo(0, 1);
        linea(reg.pie);
    }
    linea(QString());
    linea(QString());
    linea(QString());
    t += QByteArray("\x1d\x56\x00", 3);
    *ticket = t;
    return true;
}

void ImprimeEnComandera(const QString &tc, const QString &idComprobante, const QString &destino, bool cocina,
                        bool barra)
{
    QString nombre = destino;
    nombre.replace(QStringLiteral("Comandera :"), QString(), Qt::CaseInsensitive);
    if (!ExisteComandera(nombre.trimmed())) {
        aviso(QStringLiteral("No se ha configurado una comandera en este equipo, verifiquelo y vuelva a intentarlo!!!"),
              QStringLiteral("Aviso al operador!!! - 7"));
        return;
    }
    const RegistroComanderaCfg reg = RegistroComandera;
    const QString errorPuerto = QStringLiteral("Error de Comunicacion con el Puerto seleccionado (") + reg.puerto
        + QStringLiteral(") verifiquelo y vuelva a intentarlo. EL COMPROBANTE NO SE HA IMPRESO");
    // Only a device of the configured list is opened.
    const QString dispositivo = DispositivoPuertoSerie(reg.puerto);
    QSerialPort puerto;
    if (!dispositivo.isEmpty()) {
        puerto.setPortName(dispositivo);
        if (puerto.open(QIODevice::WriteOnly)) {
            puerto.setBaudRate(QSerialPort::Baud9600);
            puerto.setParity(QSerialPort::NoParity);
            puerto.setDataBits(QSerialPort::Data8);
            puerto.setStopBits(QSerialPort::OneStop);
        }
    }
    if (!puerto.isOpen()) {
        aviso(errorPuerto, QStringLiteral("Aviso al operador!!"));
        return;
    }
    try {
        QByteArray ticket;
        if (ArmarTicketComandera(tc, idComprobante, cocina, barra, reg, &ticket)) {
            Paso(QStringLiteral("ImprimeEnComandera"), [&] {
                if (puerto.write(ticket) != ticket.size() || !puerto.waitForBytesWritten(5000))
                    if (puerto.bytesToWrite() > 0)
                        throw FalloPaso{puerto.errorString(), 8020};
            });
        }
    } catch (const PasoAbandonado &) {
        // the operator left from the error dialog; the port is closed in any case
    }
    puerto.close();
}

} // namespace impresion
