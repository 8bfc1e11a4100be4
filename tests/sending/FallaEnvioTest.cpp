// The sending folder's trap for unexpected failures: what the operator sees
// and what the error log keeps, shown or silent, for each kind of error; and
// the contacts lookup of the automatic mailing going through it.
#include "Ado.h"
#include "FallaEnvio.h"
#include "FilasAuxiliares.h"
#include "ImpresionEnvio.h"
#include "ModErrores.h"
#include "MsgBox.h"
#include "PyEmail.h"
#include "SendingTestSupport.h"
#include "TestSupport.h"
#include "TextCodec1252.h"

#include <functional>
#include <stdexcept>
#include <gtest/gtest.h>

namespace {

QStringList lineasDelLog()
{
    return platform::fromWindows1252(testsupport::readAll(ModuleErrorLogPath()))
        .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

// The log line after its date and time ("MM-dd-yyyy HH:mm:ss ").
QString sinFecha(const QString &linea)
{
    return linea.mid(20);
}

} // namespace

TEST(FallaEnvio, CadaErrorSeMuestraYQuedaEnElLogSalvoEnSilencio)
{
    sendingtest::Entorno e;
    platform::ScriptedMessages msgs;
    struct Caso {
        const char *nombre;
        std::function<void()> lanzar;
        QString mensaje;
    };
    const QList<Caso> casos{
        {"base_de_datos",
         [] {
             throw ado::Exception(
                 ado::Error{3021, 0, QString(), QStringLiteral("Sin registro actual"), QStringLiteral("ADODB.Field")});
         },
         QStringLiteral("Ha ocurrido el Siguiente Error (3021) Sin registro actual")},
        {"consulta_rechazada", [] { throw impresion::FalloSentencia{QStringLiteral("no such column: MAILOT")}; },
         QStringLiteral("Ha ocurrido el Siguiente Error (5) no such column: MAILOT")},
        {"transporte_de_correo",
         [] { throw sending::MailError(sending::kErrFaltanDatos, QStringLiteral("Faltan Datos")); },
         QStringLiteral("Ha ocurrido el Siguiente Error (2147746317) Faltan Datos")},
        {"estandar", [] { throw std::runtime_error("índice fuera de rango"); },
         QStringLiteral("Ha ocurrido el Siguiente Error (5) índice fuera de rango")},
        {"desconocido", [] { throw 42; }, QStringLiteral("Ha ocurrido el Siguiente Error (5) Error desconocido")},
    };
    for (const Caso &c : casos) {
        for (const bool silencioso : {false, true}) {
            const int cajas = msgs.count();
            const int lineas = lineasDelLog().size();
            try {
                c.lanzar();
            } catch (...) {
                sending::informarFalla(QStringLiteral("FrmEnviar"), QStringLiteral("Form_Load"), silencioso);
            }
            if (silencioso) {
                EXPECT_EQ(msgs.count(), cajas) << c.nombre;
            } else {
                ASSERT_EQ(msgs.count(), cajas + 1) << c.nombre;
                EXPECT_EQ(msgs.last().text, c.mensaje) << c.nombre;
                EXPECT_EQ(msgs.last().title, QStringLiteral("FrmEnviar - Form_Load Aviso al operador!!! - 2 "))
                    << c.nombre;
                EXPECT_EQ(msgs.last().style, vb::vbOKOnly + vb::vbCritical) << c.nombre;
            }
            const QStringList log = lineasDelLog();
            ASSERT_EQ(log.size(), lineas + 1) << c.nombre << " silencioso=" << silencioso;
            EXPECT_EQ(sinFecha(log.last()),
                      QStringLiteral("Rutina: - Form_Load Mensaje ") + c.mensaje + QStringLiteral(" Respondió : "))
                << c.nombre;
        }
    }
}

// The contacts of a payment cannot be read (the flag column is missing):
// the operator is told, the log keeps it, and no address comes back.
TEST(FallaEnvio, ContactosQueNoSePuedenLeerSeInforman)
{
    sendingtest::Entorno e;
    ASSERT_TRUE(e.abierta);
    ASSERT_TRUE(e.ejecutar(QStringLiteral("ALTER TABLE MA_CONTACTOS DROP COLUMN MAILPGCB")));
    platform::ScriptedMessages msgs;
    EXPECT_EQ(sending::mailsContactos(QStringLiteral("CB"), QStringLiteral("C00049"), false), QString());
    ASSERT_EQ(msgs.count(), 1);
    EXPECT_TRUE(msgs.last().text.contains(QStringLiteral("MAILPGCB"), Qt::CaseInsensitive))
        << msgs.last().text.toStdString();
    EXPECT_EQ(msgs.last().title, QStringLiteral("VerificaeMail - ObtieneMailsContactos Aviso al operador!!! - 2 "));
    const int lineas = lineasDelLog().size();
    EXPECT_EQ(sending::mailsContactos(QStringLiteral("CB"), QStringLiteral("C00049"), true), QString());
    EXPECT_EQ(msgs.count(), 1);
    EXPECT_EQ(lineasDelLog().size(), lineas + 1);
    // Every type reads the flag: an invoice's contacts are those marked too.
    EXPECT_EQ(sending::mailsContactos(QStringLiteral("FC"), QStringLiteral("C00049"), false), QString());
    EXPECT_EQ(msgs.count(), 2);
}
