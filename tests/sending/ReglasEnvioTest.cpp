// The sending window's decisions: recipient lists, line breaks in header
// values and the SMTP account choice, as tables of cases.
#include "ReglasEnvio.h"

#include <gtest/gtest.h>

using namespace sending;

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
        {"repetida_una_vez", QStringLiteral("a@x.test; A@X.test"), {QStringLiteral("a@x.test")}, {}},
        {"doble_arroba", QStringLiteral("cliente@@ejemplo"), {}, {QStringLiteral("cliente@@ejemplo")}},
        {"sin_arroba", QStringLiteral("a@x.test; NULL"), {QStringLiteral("a@x.test")}, {QStringLiteral("NULL")}},
        {"blanco_dentro", QStringLiteral("a b@x.test"), {}, {QStringLiteral("a b@x.test")}},
        {"sin_dominio", QStringLiteral("a@"), {}, {QStringLiteral("a@")}},
        {"sin_usuario", QStringLiteral("@x.test"), {}, {QStringLiteral("@x.test")}},
        {"texto_de_seleccion", QStringLiteral("Seleccion Multiple"), {}, {QStringLiteral("Seleccion Multiple")}},
        {"vacia", QStringLiteral("  ; "), {}, {}},
    };
    for (const Caso &c : casos) {
        const Destinatarios d = separarDestinatarios(c.texto);
        EXPECT_EQ(d.validas, c.validas) << c.nombre;
        EXPECT_EQ(d.invalidas, c.invalidas) << c.nombre;
    }
}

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
        if (c.salto) {
            EXPECT_FALSE(direccionValida(c.texto)) << c.texto.toStdString();
        }
    }
    EXPECT_EQ(textoSaltoDeLinea(QStringLiteral("De")),
              QStringLiteral("No se envió el correo: \"De\" contiene un salto de línea."));
}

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
    for (const Caso &c : casos) {
        const CuentaSmtp r = elegirCuentaSmtp(c.datos, c.ajustes);
        EXPECT_EQ(r.servidor, c.servidor) << c.nombre;
        EXPECT_EQ(r.puerto, c.puerto) << c.nombre;
        EXPECT_EQ(r.ssl, c.ssl) << c.nombre;
        EXPECT_EQ(r.faltante, c.faltante) << c.nombre;
    }
    EXPECT_EQ(textoFaltanDatos(QStringLiteral("el servidor SMTP (eMail_OtroServer)")),
              QStringLiteral("Faltan Datos. Verifique su Configuracion\r\nFalta el servidor SMTP (eMail_OtroServer)."));
}
