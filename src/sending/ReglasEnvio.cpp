#include "ReglasEnvio.h"

#include "PyEmail.h"

#include <QPair>
#include <QRegularExpression>
#include <cmath>

namespace sending {

QString direccionSola(const QString &texto)
{
    QString t = texto.trimmed();
    const qsizetype a = t.indexOf(QLatin1Char('<')), b = t.lastIndexOf(QLatin1Char('>'));
    if (a >= 0 && b > a)
        t = t.mid(a + 1, b - a - 1).trimmed();
    return t;
}

bool tieneSaltoDeLinea(const QString &texto)
{
    for (const QChar c : texto)
        if ((c.unicode() < 32 && c != QLatin1Char('\t')) || c.unicode() == 127 || c == QChar(0x2028)
            || c == QChar(0x2029) || c == QChar(0x85))
            return true;
    return false;
}

QString textoSaltoDeLinea(const QString &campo)
{
    return QStringLiteral("No se envió el correo: \"") + campo + QStringLiteral("\" contiene un salto de línea.");
}

QString campoConSaltoDeLinea(const QString &de, const QString &responderA, const QString &cuenta)
{
    const QPair<QString, QString> cabeceras[] = {{QStringLiteral("De"), de},
                                                 {QStringLiteral("Responder a"), responderA},
                                                 {QStringLiteral("Cuenta de correo"), cuenta}};
    for (const auto &c : cabeceras)
        if (tieneSaltoDeLinea(c.second))
            return c.first;
    return QString();
}

QString elegirResponderA(const QString &de, const QString &deConfigurado)
{
    if (de.contains(QLatin1Char('@')))
        return de;
    return deConfigurado.trimmed();
}

QStringList piezasAdjuntos(const QString &texto)
{
    QStringList piezas;
    for (const QString &p : texto.split(QLatin1Char(';')))
        if (!p.trimmed().isEmpty())
            piezas << p.trimmed();
    return piezas;
}

QString asuntoConMayusculaInicial(const QString &asunto)
{
    QString s = asunto.toLower();
    if (!s.isEmpty())
        s[0] = s.at(0).toUpper();
    return s;
}

QString sinAcentos(QString texto)
{
    const QString acentos = QStringLiteral("áéíóúÁÉÍÓÚ"), planas = QStringLiteral("aeiouAEIOU");
    for (int i = 0; i < acentos.size(); ++i)
        texto.replace(acentos.at(i), planas.at(i));
    return texto;
}

CuerpoCorreo elegirCuerpo(bool mensajeVisible, const QString &servidorCorreo)
{
    if (mensajeVisible)
        return CuerpoCorreo::Limpio;
    return servidorCorreo.compare(QStringLiteral("Otro"), Qt::CaseInsensitive) == 0 ? CuerpoCorreo::EnlaceAdjuntos
                                                                                    : CuerpoCorreo::Escrito;
}

bool configuradoSi(const QString &valor)
{
    return valor.trimmed().compare(QStringLiteral("SI"), Qt::CaseInsensitive) == 0;
}

QString claveMensajePorDefecto(const QString &usuario, const QString &programa)
{
    if (programa.trimmed().compare(QStringLiteral("v_Lotemisor"), Qt::CaseInsensitive) == 0)
        return QString();
    return QStringLiteral("UM_") + usuario.trimmed() + programa.trimmed();
}

bool direccionValida(const QString &texto)
{
    if (tieneSaltoDeLinea(texto))
        return false;
    const QString a = direccionSola(texto);
    if (a.isEmpty())
        return false;
    for (const QChar c : a)
        if (c.isSpace() || c == QLatin1Char(',') || c == QLatin1Char(';') || c == QLatin1Char('<')
            || c == QLatin1Char('>') || c == QLatin1Char('"'))
            return false;
    const qsizetype at = a.indexOf(QLatin1Char('@'));
    return at > 0 && at == a.lastIndexOf(QLatin1Char('@')) && at < a.size() - 1;
}

Destinatarios separarDestinatarios(const QString &texto)
{
    Destinatarios r;
    static const QRegularExpression separador(QStringLiteral("[;,]"));
    for (const QString &pieza : texto.split(separador)) {
        const QString p = pieza.trimmed();
        if (p.isEmpty())
            continue;
        if (!direccionValida(p)) {
            r.invalidas << p;
            continue;
        }
        const QString d = direccionSola(p);
        bool repetida = false;
        for (const QString &v : r.validas)
            repetida = repetida || v.compare(d, Qt::CaseInsensitive) == 0;
        if (!repetida)
            r.validas << d;
    }
    return r;
}

CuentaSmtp elegirCuentaSmtp(const DatosCuenta &datos, const SendSettings &ajustes)
{
    CuentaSmtp c;
    static const QRegularExpression numeroInicial(QStringLiteral("^\\s*[0-9]+(\\.[0-9]+)?"));
    const auto m = numeroInicial.match(datos.puerto);
    const double n = m.hasMatch() ? std::nearbyint(m.captured(0).trimmed().toDouble()) : 0;
    c.puerto = n > 0 && n <= 65535 ? int(n) : 0;
    const QString proveedor = datos.servidorCorreo.trimmed();
    // The two providers: host from the settings file, their usual port.
    struct Proveedor {
        const char *nombre;
        QString servidor;
        int puerto;
    };
    const Proveedor proveedores[] = {{"Hotmail", ajustes.servidorHotmail, 25}, {"Gmail", ajustes.servidorGmail, 465}};
    const Proveedor *elegido = nullptr;
    for (const Proveedor &p : proveedores)
        if (proveedor.compare(QLatin1String(p.nombre), Qt::CaseInsensitive) == 0)
            elegido = &p;
    if (elegido) {
        c.servidor = elegido->servidor.trimmed();
        if (c.puerto == 0)
            c.puerto = elegido->puerto;
        const QString nombre = QLatin1String(elegido->nombre);
        if (c.servidor.isEmpty())
            c.faltante = QStringLiteral("el servidor de ") + nombre + QStringLiteral(" ([Correo] Servidor") + nombre
                + QStringLiteral(" de ") + settingsFileName() + QLatin1Char(')');
    } else {
        c.servidor = datos.otroServidor.trimmed();
        bool propia = false;
        for (const QString &d : ajustes.direccionesPropias)
            propia = propia || datos.usuario.trimmed().compare(d, Qt::CaseInsensitive) == 0;
        if (propia)
            c.puerto = 465;
        else
            c.ssl = datos.ssl.trimmed().compare(QStringLiteral("NO"), Qt::CaseInsensitive) != 0;
        if (c.servidor.isEmpty())
            c.faltante = QStringLiteral("el servidor SMTP (eMail_OtroServer)");
    }
    // The account is named first: without it there is nothing to log in with.
    if (datos.usuario.trimmed().isEmpty())
        c.faltante = QStringLiteral("la cuenta de correo (email_usuario)");
    return c;
}

QString textoFaltanDatos(const QString &faltante)
{
    QString t = QStringLiteral("Faltan Datos. Verifique su Configuracion");
    if (!faltante.isEmpty())
        t += QStringLiteral("\r\nFalta ") + faltante + QLatin1Char('.');
    return t;
}

AvisoCorreo avisoErrorCorreo(long numero, const QString &descripcion)
{
    switch (numero) {
    case 3749:
        return {
            QStringLiteral("Los datos de cuenta no son correctos. Por favor verifique la configuración de su Cuenta"),
            QStringLiteral("Aviso al Operador")};
    case kErrSinConexion:
        return {QStringLiteral(" No hay conexión a internet. Proceso cancelado."),
                QStringLiteral("Error al enviar correo")};
    case kErrFaltanDatos:
        return {descripcion.isEmpty() ? textoFaltanDatos(QString()) : descripcion,
                QStringLiteral("Error al enviar correo")};
    case 0x80040211L:
        return {QStringLiteral("La dirección de correo y/o la contraseña\r\nno son correctas."),
                QStringLiteral(" No se envió el correo ")};
    default: return {descripcion, QStringLiteral(" No se envió el correo. ")};
    }
}

} // namespace sending
