/*
 * Reads the sending settings from the INI file through platform::iniRead, with every value trimmed
 * and defaults for missing keys. A stored password is decoded on the way in. "CertificadoCA" and
 * "TiempoEspera" are read separately in the [Correo] and [Publicacion] sections.
 */
#include "SendSettings.h"

#include "IniFile.h"
#include "PasswordCodec.h"
#include "ProgramFolder.h"

namespace sending {

QString settingsFileName()
{
    return QStringLiteral("Rp_Corvix.mail.settings");
}

namespace {
QString leer(const QString &seccion, const QString &clave, const QString &def = QString())
{
    return platform::iniRead(settingsFileName(), seccion, clave, def).trimmed();
}
int leerEntero(const QString &seccion, const QString &clave, int def)
{
    bool ok = false;
    const int v = leer(seccion, clave).toInt(&ok);
    // A value that is not a whole number, or is zero or negative, gives the default.
    return ok && v > 0 ? v : def;
}
} // namespace

SendSettings loadSettings()
{
    SendSettings s;
    const QString correo = QStringLiteral("Correo");
    s.cuentaUsuario = leer(correo, QStringLiteral("CuentaUsuario"));
    const QString clave = leer(correo, QStringLiteral("CuentaClave"));
    // An empty stored password is not passed to the decoder.
    s.cuentaClave = clave.isEmpty() ? QString() : platform::passwordDecode(clave);
    s.cuentaServidor = leer(correo, QStringLiteral("CuentaServidor"));
    // The list is split at ";", and blank entries are dropped.
    for (const QString &d : leer(correo, QStringLiteral("DireccionesPropias")).split(QLatin1Char(';')))
        if (!d.trimmed().isEmpty())
            s.direccionesPropias << d.trimmed();
    s.servidorHotmail = leer(correo, QStringLiteral("ServidorHotmail"), QStringLiteral("smtp-mail.outlook.com"));
    s.servidorGmail = leer(correo, QStringLiteral("ServidorGmail"), QStringLiteral("smtp.gmail.com"));
    s.certificadoCA = leer(correo, QStringLiteral("CertificadoCA"));
    s.tiempoEsperaCorreo = leerEntero(correo, QStringLiteral("TiempoEspera"), 60);

    const QString pub = QStringLiteral("Publicacion");
    s.paginaSubida = leer(pub, QStringLiteral("PaginaSubida"));
    s.hostPublicado = leer(pub, QStringLiteral("HostPublicado"));
    s.codificacionRuta = leer(pub, QStringLiteral("CodificacionRuta"), QStringLiteral("windows-1252"));
    // Only "SI", ignoring case, turns this on. Any other value leaves it off.
    s.exigeClienteFtp = leer(pub, QStringLiteral("ExigeClienteFTP"), QStringLiteral("NO"))
                            .compare(QStringLiteral("SI"), Qt::CaseInsensitive)
        == 0;
    s.certificadoCAPublicacion = leer(pub, QStringLiteral("CertificadoCA"));
    s.tiempoEsperaSubida = leerEntero(pub, QStringLiteral("TiempoEspera"), 60);

    s.direccionWhatsapp =
        leer(QStringLiteral("WhatsApp"), QStringLiteral("DireccionEnvio"), QStringLiteral("https://api.whatsapp.com"));
    s.sitioDocumentos = leer(QStringLiteral("Web"), QStringLiteral("SitioDocumentos"));
    return s;
}

} // namespace sending
