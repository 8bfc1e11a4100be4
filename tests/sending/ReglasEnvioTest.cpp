// The sending window's decisions: recipient and attachment lists, line
// breaks in header values, reply address, subject and body, settings, the
// SMTP account choice and the transport's messages, as tables of cases.
#include "PyEmail.h"
#include "ReglasEnvio.h"

#include <gtest/gtest.h>

using namespace sending;

// Each case feeds one typed recipient text to separarDestinatarios and expects the exact valid and
// invalid lists, order included. The case name goes into each failure message.
TEST(ReglasEnvio, ListasDeDestinatarios)
{
    struct Caso {
        const char *nombre;
        QString texto;
        QStringList validas, invalidas;
    };
    const QList<Caso> casos{
        {"una", QStringLiteral("a@x.test"), {QStringLiteral("a@x.test")}, {}},
        {"punto_y_coma_y_coma",
         QStringLiteral("a@x.test;b@y.test,c@z.test"),
         {QStringLiteral("a@x.test"), QStringLiteral("b@y.test"), QStringLiteral("c@z.test")},
         {}},
        {"blancos_y_piezas_vacias",
         QStringLiteral(" a@x.test ; ;, b@y.test;;"),
         {QStringLiteral("a@x.test"), QStringLiteral("b@y.test")},
         {}},
        {"con_nombre",
         QStringLiteral("Ana Gómez <ana@x.test>; b@y.test"),
         {QStringLiteral("ana@x.test"), QStringLiteral("b@y.test")},
         {}},
        {"coma_en_nombre_entre_comillas",
         QStringLiteral("\"Perez, Juan\" <juan@x.test>, \"Gómez; Ana\" <ana@x.test>;b@y.test"),
         {QStringLiteral("juan@x.test"), QStringLiteral("ana@x.test"), QStringLiteral("b@y.test")},
         {}},
        {"comilla_escapada_en_nombre",
         QStringLiteral("\"Juan \\\"el Gallego\\\", Perez\" <juan@x.test>"),
         {QStringLiteral("juan@x.test")},
         {}},
        {"nombre_entre_comillas_sin_direccion",
         QStringLiteral("\"Perez, Juan\"; b@y.test"),
         {QStringLiteral("b@y.test")},
         {QStringLiteral("\"Perez, Juan\"")}},
        {"repetida_una_vez", QStringLiteral("a@x.test; A@X.test"), {QStringLiteral("a@x.test")}, {}},
        {"doble_arroba", QStringLiteral("cliente@@ejemplo"), {}, {QStringLiteral("cliente@@ejemplo")}},
        {"sin_arroba", QStringLiteral("a@x.test; NULL"), {QStringLiteral("a@x.test")}, {QStringLiteral("NULL")}},
        {"blanco_dentro", QStringLiteral("a b@x.test"), {}, {QStringLiteral("a b@x.test")}},
        {"sin_dominio", QStringLiteral("a@"), {}, {QStringLiteral("a@")}},
        {"sin_usuario", QStringLiteral("@x.test"), {}, {QStringLiteral("@x.test")}},
        {"texto_de_seleccion", QStringLiteral("Seleccion Multiple"), {}, {QStringLiteral("Seleccion Multiple")}},
        {"vacia", QStringLiteral("  ; "), {}, {}},
    };
    // Both lists are checked for every case, so a piece dropped from both fails just as one put in
    // the wrong list does.
    for (const Caso &c : casos) {
        const Destinatarios d = separarDestinatarios(c.texto);
        EXPECT_EQ(d.validas, c.validas) << c.nombre;
        EXPECT_EQ(d.invalidas, c.invalidas) << c.nombre;
    }
}

// tieneSaltoDeLinea must flag CR, LF, U+2028 and NUL but not a tab. Every flagged text must also
// fail direccionValida, so "x\r\nBcc: ..." never passes as an address.
TEST(ReglasEnvio, SaltosDeLineaEnCabeceras)
{
    struct Caso {
        QString texto;
        bool salto;
    };
    const QList<Caso> casos{
        {QStringLiteral("jefe@corvix.test"), false},
        {QStringLiteral("Ana\tGómez"), false},
        {QStringLiteral("jefe@corvix.test\r\nBcc: otro@x.test"), true},
        {QStringLiteral("jefe@corvix.test\nBcc: otro@x.test"), true},
        {QStringLiteral("jefe@corvix.test\r"), true},
        {QStringLiteral("a") + QChar(0x2028) + QStringLiteral("b"), true},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b"), true},
    };
    for (const Caso &c : casos) {
        EXPECT_EQ(tieneSaltoDeLinea(c.texto), c.salto) << c.texto.toStdString();
        // Only flagged texts go on to the address check, since unflagged ones such as "Ana\tGómez"
        // are not addresses anyway.
        if (c.salto) {
            EXPECT_FALSE(direccionValida(c.texto)) << c.texto.toStdString();
        }
    }
    // The notice quotes the field's label, so the operator learns which field held the break.
    EXPECT_EQ(textoSaltoDeLinea(QStringLiteral("De")),
              QStringLiteral("No se envió el correo: \"De\" contiene un salto de línea."));
}

// Two rules share one table. campoConSaltoDeLinea returns the label of the first of De, configured
// reply address and account that holds a line break, or empty when none does. elegirResponderA
// picks the address replies go to.
TEST(ReglasEnvio, CabeceraConSaltoYDireccionDeRespuesta)
{
    // salto is an address followed by a "Bcc:" line after CRLF. Each case places it in a different
    // field, to show which field gets named and what the reply choice does with it.
    const QString salto = QStringLiteral("a@x.test\r\nBcc: b@y.test");
    struct Caso {
        const char *nombre;
        QString de, deConfigurado, cuenta;
        QString campoConSalto, responderA;
    };
    // As the cases show, a typed De with an at sign is kept as typed, even when it holds a break.
    // "Jefe" or an empty De falls back to the trimmed configured address, and with neither there
    // is no reply address.
    const QList<Caso> casos{
        {"de_escrito", "jefe@x.test", "ventas@x.test", "envios@x.test", "", "jefe@x.test"},
        {"de_sin_arroba_usa_el_configurado", "Jefe", " ventas@x.test ", "envios@x.test", "", "ventas@x.test"},
        {"de_vacio_usa_el_configurado", "", "ventas@x.test", "envios@x.test", "", "ventas@x.test"},
        {"sin_ninguno_no_hay_respuesta", "Jefe", "  ", "envios@x.test", "", ""},
        {"salto_en_de", salto, "ventas@x.test", "envios@x.test", "De", salto},
        {"salto_en_el_configurado", "Jefe", salto, "envios@x.test", "Responder a", salto.trimmed()},
        {"salto_en_la_cuenta", "jefe@x.test", "", salto, "Cuenta de correo", "jefe@x.test"},
        {"se_nombra_el_primero", salto, salto, salto, "De", salto},
    };
    // se_nombra_el_primero puts the break in all three fields and expects only "De". This fixes
    // the checking order as De, then "Responder a", then "Cuenta de correo".
    for (const Caso &c : casos) {
        EXPECT_EQ(campoConSaltoDeLinea(c.de, c.deConfigurado, c.cuenta), c.campoConSalto) << c.nombre;
        EXPECT_EQ(elegirResponderA(c.de, c.deConfigurado), c.responderA) << c.nombre;
    }
}

// piezasAdjuntos splits on semicolons only, trims each piece and drops empty ones. A blank inside
// a path, as in "/tmp/b b.pdf", survives.
TEST(ReglasEnvio, PiezasDeLaListaDeAdjuntos)
{
    struct Caso {
        QString texto;
        QStringList piezas;
    };
    const QList<Caso> casos{
        {"", {}},
        {" ; ;", {}},
        {"/tmp/a.pdf", {"/tmp/a.pdf"}},
        {" /tmp/a.pdf ;", {"/tmp/a.pdf"}},
        {"/tmp/a.pdf; /tmp/b b.pdf;;/tmp/c.pdf ", {"/tmp/a.pdf", "/tmp/b b.pdf", "/tmp/c.pdf"}},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(piezasAdjuntos(c.texto), c.piezas) << c.texto.toStdString();
}

// asuntoConMayusculaInicial lowercases the subject and capitalises its first character, so "ÑANDÚ
// S.A." becomes "Ñandú s.a.". " hola" stays as it is because its first character is a blank.
TEST(ReglasEnvio, AsuntoYCuerpoDelCorreo)
{
    struct Asunto {
        QString escrito, enviado;
    };
    const QList<Asunto> asuntos{{"", ""},
                                {"RANKING DE VENTAS", "Ranking de ventas"},
                                {"factura FC 0001", "Factura fc 0001"},
                                {"ÑANDÚ S.A.", "Ñandú s.a."},
                                {" hola", " hola"}};
    for (const Asunto &a : asuntos)
        EXPECT_EQ(asuntoConMayusculaInicial(a.escrito), a.enviado) << a.escrito.toStdString();
    // sinAcentos removes acute accents in either case but keeps the diaeresis in "pingüino", the ñ
    // and the markup.
    EXPECT_EQ(sinAcentos(QStringLiteral("<p>Árbol, canción, acá; ÉL ÍNDICE ÓPTIMO ÚNICO, pingüino, ñ</p>")),
              QStringLiteral("<p>Arbol, cancion, aca; EL INDICE OPTIMO UNICO, pingüino, ñ</p>"));

    struct Cuerpo {
        bool visible;
        QString servidor;
        CuerpoCorreo cuerpo;
    };
    // elegirCuerpo returns Limpio whenever the body is visible, whatever the server. Hidden,
    // Gmail, Hotmail and an empty server give Escrito, while "Otro" in any case gives
    // EnlaceAdjuntos.
    const QList<Cuerpo> cuerpos{
        {true, "Otro", CuerpoCorreo::Limpio},
        {true, "Gmail", CuerpoCorreo::Limpio},
        {false, "Gmail", CuerpoCorreo::Escrito},
        {false, "Hotmail", CuerpoCorreo::Escrito},
        {false, "", CuerpoCorreo::Escrito},
        {false, "Otro", CuerpoCorreo::EnlaceAdjuntos},
        {false, "OTRO", CuerpoCorreo::EnlaceAdjuntos},
    };
    for (const Cuerpo &c : cuerpos)
        EXPECT_EQ(elegirCuerpo(c.visible, c.servidor), c.cuerpo) << c.visible << " " << c.servidor.toStdString();
}

TEST(ReglasEnvio, AjustesDelEnvio)
{
    // configuradoSi is true only for "si" once trimmed, in any case. "S", "SIEMPRE" and empty are
    // false.
    const QList<QPair<QString, bool>> si{{"SI", true}, {" si ", true},     {"Si", true}, {"NO", false},
                                         {"", false},  {"SIEMPRE", false}, {"S", false}};
    for (const auto &c : si)
        EXPECT_EQ(configuradoSi(c.first), c.second) << c.first.toStdString();

    struct Clave {
        QString usuario, programa, clave;
    };
    // claveMensajePorDefecto trims both parts and joins them after "UM_", so " ANA " and "
    // Rp_Corvix " give "UM_ANARp_Corvix". V_LOTEMISOR in any case, even with blanks, gives empty.
    // An empty user with V_TRX gives "UM_V_TRX".
    const QList<Clave> claves{
        {"ANA", "Rp_Corvix", "UM_ANARp_Corvix"},
        {" ANA ", " Rp_Corvix ", "UM_ANARp_Corvix"},
        {"ANA", "v_Lotemisor", ""},
        {"ANA", " V_LOTEMISOR", ""},
        {"", "V_TRX", "UM_V_TRX"},
    };
    for (const Clave &c : claves)
        EXPECT_EQ(claveMensajePorDefecto(c.usuario, c.programa), c.clave) << c.programa.toStdString();
}

// avisoErrorCorreo turns a transport error number and description into the operator's text and
// title.
TEST(ReglasEnvio, AvisosDeLasFallasDelTransporte)
{
    struct Caso {
        const char *nombre;
        long numero;
        QString descripcion, texto, titulo;
    };
    // 3749 ignores its description. kErrSinConexion yields "Falló la conexión con el servidor
    // SMTP: " plus the reason, or a fixed reason when the description is empty. kErrFaltanDatos
    // keeps its description or falls back to a fixed notice. Zero and the TLS error pass the
    // description through. Titles carry their blanks, e.g. " No se envió el correo ", and are
    // compared exactly.
    const QList<Caso> casos{
        {"cuenta_rechazada", 3749, "x",
         "Los datos de cuenta no son correctos. Por favor verifique la configuración de su Cuenta",
         "Aviso al Operador"},
        {"sin_conexion", kErrSinConexion,
         textoServidorInalcanzable("No se encontró el servidor (el nombre no existe)."),
         "Falló la conexión con el servidor SMTP: No se encontró el servidor (el nombre no existe).",
         "Error al enviar correo"},
        {"sin_conexion_sin_motivo", kErrSinConexion, "",
         "Falló la conexión con el servidor SMTP: No se pudo conectar con el servidor.", "Error al enviar correo"},
        {"faltan_datos_nombrados", kErrFaltanDatos, textoFaltanDatos("la cuenta de correo (email_usuario)"),
         textoFaltanDatos("la cuenta de correo (email_usuario)"), "Error al enviar correo"},
        {"faltan_datos_sin_nombre", kErrFaltanDatos, "", "Faltan Datos. Verifique su Configuracion",
         "Error al enviar correo"},
        {"clave_incorrecta", 0x80040211L, "x", "La dirección de correo y/o la contraseña\r\nno son correctas.",
         " No se envió el correo "},
        {"tls", kErrBaseCurl + 60, "No se pudo establecer una conexión segura con el servidor SMTP: x",
         "No se pudo establecer una conexión segura con el servidor SMTP: x", " No se envió el correo. "},
        {"outlook_vencido", 0, "Timeout esperando envío por Outlook.", "Timeout esperando envío por Outlook.",
         " No se envió el correo. "},
    };
    for (const Caso &c : casos) {
        const AvisoCorreo a = avisoErrorCorreo(c.numero, c.descripcion);
        EXPECT_EQ(a.texto, c.texto) << c.nombre;
        EXPECT_EQ(a.titulo, c.titulo) << c.nombre;
    }
}

// aj supplies both provider servers and one own address. sinProveedores is aj with the Gmail
// server cleared, for the case where the Gmail server is missing.
TEST(ReglasEnvio, EleccionDeLaCuentaSmtp)
{
    SendSettings aj;
    aj.servidorHotmail = QStringLiteral("smtp.hotmail.test");
    aj.servidorGmail = QStringLiteral("smtp.gmail.test");
    aj.direccionesPropias = {QStringLiteral("envios@corvix.test")};
    SendSettings sinProveedores = aj;
    sinProveedores.servidorGmail.clear();
    struct Caso {
        const char *nombre;
        DatosCuenta datos;
        SendSettings ajustes;
        QString servidor;
        int puerto;
        bool ssl;
        QString faltante;
    };
    // An empty port gives 25 for Hotmail and 465 for Gmail. A typed port is trimmed and rounded,
    // so "586.6" gives 587, and text or 70000 gives 0. Provider names ignore case. Gmail keeps SSL
    // even with "NO", while Otro with "no" turns it off. An account equal to an own address,
    // ignoring case, forces 465 with SSL.
    const QList<Caso> casos{
        {"hotmail_puerto_por_defecto", {"Hotmail", "", "u@x.test", "", ""}, aj, "smtp.hotmail.test", 25, true, ""},
        {"gmail_puerto_por_defecto", {"GMAIL", "", "u@x.test", "", "NO"}, aj, "smtp.gmail.test", 465, true, ""},
        {"gmail_puerto_configurado", {"Gmail", "", "u@x.test", "587", ""}, aj, "smtp.gmail.test", 587, true, ""},
        {"otro_con_ssl", {"Otro", "mail.x.test", "u@x.test", " 587 ", ""}, aj, "mail.x.test", 587, true, ""},
        {"otro_sin_ssl", {"Otro", "mail.x.test", "u@x.test", "25", "no"}, aj, "mail.x.test", 25, false, ""},
        {"puerto_decimal_redondeado",
         {"Otro", "mail.x.test", "u@x.test", "586.6", ""},
         aj,
         "mail.x.test",
         587,
         true,
         ""},
        {"puerto_basura", {"Otro", "mail.x.test", "u@x.test", "abc", ""}, aj, "mail.x.test", 0, true, ""},
        {"puerto_fuera_de_rango", {"Otro", "mail.x.test", "u@x.test", "70000", ""}, aj, "mail.x.test", 0, true, ""},
        {"direccion_propia_fuerza_465",
         {"Otro", "mail.x.test", "ENVIOS@corvix.test", "25", "NO"},
         aj,
         "mail.x.test",
         465,
         true,
         ""},
        {"sin_cuenta",
         {"Otro", "mail.x.test", " ", "25", ""},
         aj,
         "mail.x.test",
         25,
         true,
         "la cuenta de correo (email_usuario)"},
        {"sin_servidor_otro",
         {"Otro", "", "u@x.test", "25", ""},
         aj,
         "",
         25,
         true,
         "el servidor SMTP (eMail_OtroServer)"},
        {"sin_servidor_gmail",
         {"Gmail", "", "u@x.test", "", ""},
         sinProveedores,
         "",
         465,
         true,
         "el servidor de Gmail ([Correo] ServidorGmail de Rp_Corvix.mail.settings)"},
        {"sin_cuenta_ni_servidor_nombra_la_cuenta",
         {"", "", "", "", ""},
         aj,
         "",
         0,
         true,
         "la cuenta de correo (email_usuario)"},
    };
    // All four fields are checked in every case, so a result that names a missing datum still
    // reports the server and port it resolved, e.g. port 25 in sin_servidor_otro.
    for (const Caso &c : casos) {
        const CuentaSmtp r = elegirCuentaSmtp(c.datos, c.ajustes);
        EXPECT_EQ(r.servidor, c.servidor) << c.nombre;
        EXPECT_EQ(r.puerto, c.puerto) << c.nombre;
        EXPECT_EQ(r.ssl, c.ssl) << c.nombre;
        EXPECT_EQ(r.faltante, c.faltante) << c.nombre;
    }
    // textoFaltanDatos appends "\r\nFalta ", the named datum and a period to the fixed notice.
    EXPECT_EQ(textoFaltanDatos(QStringLiteral("el servidor SMTP (eMail_OtroServer)")),
              QStringLiteral("Faltan Datos. Verifique su Configuracion\r\nFalta el servidor SMTP (eMail_OtroServer)."));
}
