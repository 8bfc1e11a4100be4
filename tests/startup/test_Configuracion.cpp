// Configuration store, configuration load, form settings and templates,
// audit rows and the utilities that read the database, on the demo database.
#include "Auditoria.h"
#include "BaseDePrueba.h"
#include "CargarConfiguracion.h"
#include "ConfigFormulario.h"
#include "Configuracion.h"
#include "DB_Dll.h"
#include "DbProvider.h"
#include "ModErrores.h"
#include "ModGlobal.h"
#include "MsgBox.h"
#include "ServiciosInicio.h"
#include "SysInfo.h"
#include "TestSupport.h"
#include "UtilidadesDatos.h"

#include <QCoreApplication>
#include <QFile>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <optional>
#include <string>

using namespace ModGlobal;

namespace {

// Each test built on this starts from an empty TA_CONFIGURACION, and the global table name points
// at it. So Cfg, CfgAux and GrabaDfg see only the rows that the test itself adds.
struct BaseConfig : BaseDePrueba {
    BaseConfig()
    {
        ejecutar(QStringLiteral("DELETE FROM TA_CONFIGURACION"));
        TablaConfiguracion = QStringLiteral("ta_configuracion");
    }
    // Values go in as bound parameters, so quotes and blanks are stored as written. An omitted aux
    // is a null QVariant.
    void fila(const QString &grupo, const QString &clave, const QVariant &valor, const QVariant &aux = QVariant())
    {
        ejecutar(QStringLiteral("INSERT INTO TA_CONFIGURACION (GRUPO, CLAVE, VALOR, ValorAux) VALUES (?,?,?,?)"),
                 {grupo, clave, valor, aux});
    }
};

// ---------- configuration store ----------

TEST(AlmacenConfiguracion, CfgLeeConDatosComoCualquierGrupo)
{
    // Cfg trims the key and ignores its case. With no group, or with "datos" in any case, a key
    // stored under group OTRO is found. A different group name ("TERCERO") finds nothing.
    BaseConfig b;
    ASSERT_TRUE(DB_Dll::Main().gOpenFlag);
    b.fila(QStringLiteral("OTRO"), QStringLiteral("EstHorario"), QStringLiteral("SI"), QStringLiteral("aux1"));
    b.fila(QStringLiteral("DATOS"), QStringLiteral("NULO"), QVariant());
    // aux starts with a value so the test shows that Cfg overwrites it. It gets the found row's
    // ValorAux, or an empty string when no row matches (checked at 131).
    QString aux = QStringLiteral("previo");
    EXPECT_EQ(Cfg(QStringLiteral(" esthorario "), &aux), QStringLiteral("SI"));
    EXPECT_EQ(aux, QStringLiteral("aux1"));
    EXPECT_EQ(Cfg(QStringLiteral("EstHorario"), &aux, QStringLiteral("datos")), QStringLiteral("SI"));
    EXPECT_EQ(Cfg(QStringLiteral("EstHorario"), &aux, QStringLiteral("OTRO")), QStringLiteral("SI"));
    EXPECT_EQ(Cfg(QStringLiteral("EstHorario"), &aux, QStringLiteral("TERCERO")), QStringLiteral(" "));
    EXPECT_EQ(aux, QString());
    // An absent key gives a single space, while a row whose VALOR is NULL gives an empty string.
    // Callers can tell "no row" from "no value" this way.
    EXPECT_EQ(Cfg(QStringLiteral("NOHAY"), &aux), QStringLiteral(" "));
    EXPECT_EQ(Cfg(QStringLiteral("NULO")), QString());
    EXPECT_EQ(Cfg(QStringLiteral("THEME")), QStringLiteral("1"));
    b.fila(QStringLiteral("DATOS"), QStringLiteral("THEME"), QStringLiteral("3"));
    EXPECT_EQ(Cfg(QStringLiteral("theme")), QStringLiteral("3"));
    // Brackets and inner blanks belong to the key. Only the outer blanks are trimmed, and letter
    // case is ignored.
    b.fila(QStringLiteral("DATOS"), QStringLiteral("[FECHA DESDE]"), QStringLiteral("01/01/2024"));
    EXPECT_EQ(Cfg(QStringLiteral("  [fecha desde] ")), QStringLiteral("01/01/2024"));
    // A key with an apostrophe is only a value.
    EXPECT_EQ(Cfg(QStringLiteral("x' OR '1'='1")), QStringLiteral(" "));
}

TEST(AlmacenConfiguracion, CfgSinConexionNoLeeNada)
{
    // With no main connection, Cfg returns an empty string and leaves aux exactly as it was.
    BaseDePrueba b(false);
    QString aux = QStringLiteral("queda");
    EXPECT_EQ(Cfg(QStringLiteral("EstHorario"), &aux), QString());
    EXPECT_EQ(aux, QStringLiteral("queda"));
}

TEST(AlmacenConfiguracion, CfgReintentarLeeOtraVez)
{
    BaseDePrueba b;
    // The table named here does not exist yet, so the first read fails and shows a «Cfg» dialog.
    // That dialog's handler creates the table and answers Retry, and the repeated read then finds
    // "v" after exactly one dialog. Afterwards a table that never appears, answered with Abort,
    // gives an empty string and one more dialog.
    TablaConfiguracion = QStringLiteral("TA_CONFIG_NUEVA");
    platform::ScriptedMessages msgs;
    int dialogosCfg = 0;
    msgs.onShow = [&](const platform::RecordedMessage &m) {
        // Only dialogs with "Cfg" in the title are counted and scripted. Any other box gets 0.
        if (!m.title.contains(QStringLiteral("Cfg")))
            return 0;
        ++dialogosCfg;
        if (dialogosCfg == 1) {
            // The table is created from inside the dialog callback, while Cfg is still waiting for
            // the answer, so the Retry read runs against a table that now exists.
            b.ejecutar(
                QStringLiteral("CREATE TABLE TA_CONFIG_NUEVA (GRUPO TEXT, CLAVE TEXT COLLATE NOCASE, VALOR TEXT, "
                               "ValorAux TEXT, PoliticaNegocio INTEGER)"));
            b.ejecutar(QStringLiteral("INSERT INTO TA_CONFIG_NUEVA VALUES ('DATOS','K','v','',0)"));
            return vb::vbRetry;
        }
        return vb::vbAbort;
    };
    msgs.setDefaultAnswer(vb::vbAbort);
    EXPECT_EQ(Cfg(QStringLiteral("K")), QStringLiteral("v"));
    EXPECT_EQ(dialogosCfg, 1);
    TablaConfiguracion = QStringLiteral("NO_EXISTE");
    EXPECT_EQ(Cfg(QStringLiteral("K")), QString());
    EXPECT_EQ(dialogosCfg, 2);
}

// A key read while another station holds the database (a connection of the
// test's own with BEGIN EXCLUSIVE) meets the lock once, whichever of its two
// roads meets it: in a window's task one short wait, the busy question once,
// and Cancelar gives "" with no «Cfg» box, told from an empty value by the
// task; outside a task the program's busy time-out, once, and no «Cfg» box
// after the question either. Reintentar once the lock is gone reads the value.
TEST(AlmacenConfiguracion, CfgConLaBaseOcupadaEsperaUnaVezYCancelarNoMuestraMas)
{
    BaseConfig b;
    b.fila(QStringLiteral("DATOS"), QStringLiteral("EstHorario"), QStringLiteral("02:00"));
    platform::ScriptedMessages msgs;
    // The program's busy time-out is set to 200 ms through its setter, and the current value is
    // handed over alongside. This gives the outside-a-task case a short wait of known length,
    // checked at 201.
    testsupport::Gancho<int> espera{&ado::setSqliteBusyTimeoutMs, 200, ado::sqliteBusyTimeoutMs()};
    // There are four runs: inside a window's task or alone, each answered with Cancel or with
    // Retry.
    for (const bool enTarea : {true, false}) {
        for (const int respuesta : {vb::vbCancel, vb::vbRetry}) {
            SCOPED_TRACE(std::string(enTarea ? "in a window's task, " : "alone, ")
                         + (respuesta == vb::vbCancel ? "Cancelar" : "Reintentar"));
            // The task object exists only in the in-task runs. It is destroyed at the end of each
            // iteration, so it never reaches the next case.
            std::optional<DB_Dll::TareaDeVentana> tarea;
            if (enTarea)
                tarea.emplace(DB_Dll::Main());
            // Another connection of the test takes the database, and the busy question is set to
            // be answered with respuesta.
            ASSERT_TRUE(b.tomarBase(msgs, respuesta));
            const size_t antes = ado::sqliteBusyWaits();
            const QString valor = Cfg(QStringLiteral("EstHorario"));
            // Each read costs exactly one busy wait, whichever road it takes. Only the length
            // differs: kEsperaVentanaMs inside a task, 200 ms alone.
            EXPECT_EQ(ado::sqliteBusyWaits() - antes, 1u);
            EXPECT_EQ(ado::sqliteLastBusyWaitMs(), enTarea ? data::kEsperaVentanaMs : 200);
            // Exactly one message appears, the busy question. No «Cfg» error box follows it for
            // either answer.
            ASSERT_EQ(msgs.count(), 1);
            EXPECT_TRUE(msgs.last().text.startsWith(QStringLiteral("La base de datos está en uso")));
            b.soltarBase();
            // Cancel gives an empty string in both roads. tareaCancelada() is true only inside a
            // task, and that flag is what tells a cancelled read from a genuinely empty value.
            if (respuesta == vb::vbCancel) {
                EXPECT_EQ(valor, QString());
                EXPECT_EQ(DB_Dll::Main().tareaCancelada(), enTarea);
            } else {
                EXPECT_EQ(valor, QStringLiteral("02:00"));
                EXPECT_FALSE(DB_Dll::Main().tareaCancelada());
            }
        }
    }
}

TEST(AlmacenConfiguracion, CfgAuxPorClaveYValor)
{
    // Two rows share the key. With no value named, the test expects "auxB", from the row inserted
    // first. Naming a value picks that row, and an unknown value gives a single space, as Cfg
    // does.
    BaseConfig b;
    b.fila(QStringLiteral("DATOS"), QStringLiteral("IMPRESORA"), QStringLiteral("B"), QStringLiteral("auxB"));
    b.fila(QStringLiteral("DATOS"), QStringLiteral("IMPRESORA"), QStringLiteral("A"), QStringLiteral("auxA"));
    EXPECT_EQ(CfgAux(QStringLiteral("impresora")), QStringLiteral("auxB"));
    EXPECT_EQ(CfgAux(QStringLiteral("impresora"), QStringLiteral("A")), QStringLiteral("auxA"));
    EXPECT_EQ(CfgAux(QStringLiteral("impresora"), QStringLiteral("C")), QStringLiteral(" "));
}

TEST(AlmacenConfiguracion, GrabaDfgActualizaAgregaYBorra)
{
    // CFONDO exists under group OTRO. GrabaDfg updates that row in place, so the count stays at 1.
    // It moves the row to DATOS, stores the number 123 as text and keeps the old ValorAux, since
    // no aux was passed.
    BaseConfig b;
    b.fila(QStringLiteral("OTRO"), QStringLiteral("CFONDO"), QStringLiteral("1"), QStringLiteral("guardado"));
    EXPECT_TRUE(GrabaDfg(QStringLiteral("cFondo"), 123));
    EXPECT_EQ(b.contar(QStringLiteral("SELECT COUNT(*) FROM TA_CONFIGURACION WHERE CLAVE = 'CFONDO'")), 1);
    EXPECT_EQ(
        b.valor(QStringLiteral("SELECT GRUPO || '|' || CLAVE || '|' || VALOR || '|' || ValorAux FROM TA_CONFIGURACION"))
            .toString(),
        QStringLiteral("DATOS|CFONDO|123|guardado"));

    // A new key is trimmed and uppercased, and its value is trimmed. PoliticaNegocio defaults to
    // 0, and ValorAux stays NULL when no aux is given.
    EXPECT_TRUE(GrabaDfg(QStringLiteral(" Nueva "), QStringLiteral(" x ")));
    EXPECT_EQ(b.valor(QStringLiteral("SELECT GRUPO || '|' || CLAVE || '|' || VALOR || '|' || PoliticaNegocio || '|' || "
                                     "IFNULL(ValorAux,'nulo') FROM TA_CONFIGURACION WHERE CLAVE = 'NUEVA'"))
                  .toString(),
              QStringLiteral("DATOS|NUEVA|x|0|nulo"));

    // Apostrophes in the key, value and aux are kept literally; the key is stored as O'BRIEN. The
    // aux is trimmed, the group is stored as passed, and the fourth argument true becomes
    // PoliticaNegocio 1.
    EXPECT_TRUE(GrabaDfg(QStringLiteral("O'Brien"), QStringLiteral("it's"), QStringLiteral(" a'ux "), true,
                         QStringLiteral("BaseDeDatos")));
    EXPECT_EQ(
        b.valor(QStringLiteral(
                    "SELECT VALOR || '|' || ValorAux || '|' || GRUPO || '|' || PoliticaNegocio FROM TA_CONFIGURACION "
                    "WHERE CLAVE = 'O''BRIEN'"))
            .toString(),
        QStringLiteral("it's|a'ux|BaseDeDatos|1"));

    // With the last two flags set, GrabaDfg deletes the key and returns true. A key that is not
    // there returns false and leaves the row count unchanged.
    EXPECT_TRUE(GrabaDfg(QStringLiteral("Nueva"), QString(), QString(), false, QStringLiteral("DATOS"), true, true));
    EXPECT_EQ(b.contar(QStringLiteral("SELECT COUNT(*) FROM TA_CONFIGURACION WHERE CLAVE = 'NUEVA'")), 0);
    const int antes = b.contar(QStringLiteral("SELECT COUNT(*) FROM TA_CONFIGURACION"));
    EXPECT_FALSE(
        GrabaDfg(QStringLiteral("NoExiste"), QString(), QString(), false, QStringLiteral("DATOS"), true, true));
    EXPECT_EQ(b.contar(QStringLiteral("SELECT COUNT(*) FROM TA_CONFIGURACION")), antes);

    // An empty table name makes GrabaDfg return false without writing a row.
    TablaConfiguracion.clear();
    EXPECT_FALSE(GrabaDfg(QStringLiteral("SinTabla"), 1));
    EXPECT_EQ(b.contar(QStringLiteral("SELECT COUNT(*) FROM TA_CONFIGURACION")), antes);
}

TEST(AlmacenConfiguracion, EstadisticasYTiempoDeEspera)
{
    BaseConfig b;
    // Estadisticas() is a second connection object, opened here on the QM_ESTADISTICAS database.
    // CfgQM and GrabaCfgQM read and write through it, and the row is deleted first so the read
    // starts from absent (" ").
    DB_Dll &qm = DB_Dll::Estadisticas();
    qm.gServidor = QStringLiteral("LOCAL");
    qm.gDBName = QStringLiteral("QM_ESTADISTICAS");
    qm.gUsuario = qm.gUserPassWord = QStringLiteral("QM_ESTADISTICAS");
    qm.OpenServerADODB(false, 3, QString(), true, false);
    ASSERT_TRUE(qm.gOpenFlag);
    b.ejecutar(QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = 'FTP_CODIGOCTA'"), {},
               QStringLiteral("QM_ESTADISTICAS"));
    EXPECT_EQ(CfgQM(QStringLiteral("FTP_CODIGOCTA")), QStringLiteral(" "));
    EXPECT_TRUE(GrabaCfgQM(QStringLiteral("ftp_codigocta"), QStringLiteral(" 110 "), QStringLiteral(" a "), false,
                           QStringLiteral("DATOS"), false));
    QString aux;
    EXPECT_EQ(CfgQM(QStringLiteral("FTP_CODIGOCTA"), &aux), QStringLiteral(" 110 "));
    EXPECT_EQ(aux, QStringLiteral("a"));
    EXPECT_EQ(b.contar(QStringLiteral("SELECT COUNT(*) FROM TA_CONFIGURACION WHERE CLAVE = 'FTP_CODIGOCTA'"), {},
                       QStringLiteral("QM_ESTADISTICAS")),
              1);
}

// ---------- configuration load ----------

TEST(CargaConfiguracion, TablaVaciaDaLosValoresPorDefecto)
{
    BaseConfig b;
    // This is the load against an empty table. Every global gets its default, and both colour
    // defaults are written back as CFONDO and CLETRA rows. CantidadDecimales carries Cfg's
    // single-space "absent" marker, and ArchivoTareas is the folder argument joined to the file
    // name as given, trailing slash included.
    UsuarioLogeado = QStringLiteral("ADMIN");
    CargarConfiguracion(QStringLiteral("/prog/"));
    EXPECT_EQ(TablaConfiguracion, QStringLiteral("ta_configuracion"));
    EXPECT_FALSE(MostrarStockenConsultas);
    EXPECT_TRUE(ModuloOrdenDeTrabajo);
    EXPECT_FALSE(V_ModificaCPrecio);
    EXPECT_FALSE(MADERERA);
    EXPECT_EQ(TituloClientes, QString());
    EXPECT_EQ(CantidadDecimales, QStringLiteral(" "));
    EXPECT_EQ(PERIODO, 0);
    EXPECT_EQ(Top_Default, QStringLiteral("1000"));
    EXPECT_EQ(ArchivoTareas, QStringLiteral("/prog/QMDOCTareas.qmf"));
    EXPECT_EQ(ColorFondo, 16774118);
    EXPECT_EQ(ColorLetra, 0);
    EXPECT_EQ(b.valor(QStringLiteral("SELECT VALOR FROM TA_CONFIGURACION WHERE CLAVE = 'CFONDO'")).toString(),
              QStringLiteral("16774118"));
    EXPECT_EQ(b.valor(QStringLiteral("SELECT VALOR FROM TA_CONFIGURACION WHERE CLAVE = 'CLETRA'")).toString(),
              QStringLiteral("0"));
    EXPECT_EQ(CONDIVAEMPRESA, 1);
    // The addresses are compared: CondicionIvaNumero and CONDIVAEMPRESA are one object, and so are
    // UnidadNegocioActual and UNegocio. Writing either name changes both.
    EXPECT_EQ(&CondicionIvaNumero, &CONDIVAEMPRESA);
    EXPECT_EQ(&UnidadNegocioActual, &UNegocio);
    EXPECT_TRUE(ConfiguracionLeida);
}

TEST(CargaConfiguracion, ReglasDeLasClaves)
{
    BaseConfig b;
    // Each key has its own rule. "si" turns MostrarStockenConsultas on, but UsaConsultaLike reads
    // " SI" (leading blank) as off, while RazonSocialPorUneg reads " SI " as on. C_ModificaCPrecio
    // reads "X" as on, and ModuloOrdenDeTrabajo reads " NO " as off.
    const QList<QPair<QString, QString>> filas = {
        {QStringLiteral("MostrarStockenConsultas"), QStringLiteral("si")},
        {QStringLiteral("UsaConsultaLike"), QStringLiteral(" SI")},
        {QStringLiteral("RazonSocialPorUneg"), QStringLiteral(" SI ")},
        {QStringLiteral("V_ModificaCPrecio"), QStringLiteral("no")},
        {QStringLiteral("C_ModificaCPrecio"), QStringLiteral("X")},
        {QStringLiteral("MADERERA"), QStringLiteral(" si ")},
        {QStringLiteral("ModuloOrdenDeTrabajo"), QStringLiteral(" NO ")},
        {QStringLiteral("Top_Default"), QStringLiteral("50")},
        {QStringLiteral("PERIODO"), QStringLiteral("2024")},
        {QStringLiteral("TituloClientes"), QStringLiteral("  Clientes  ")},
        {QStringLiteral("CFondo"), QStringLiteral("16776960")},
        {QStringLiteral("CLetra"), QStringLiteral("0")},
        {QStringLiteral("CONDIVAEMPRESA"), QStringLiteral("5")},
        {QStringLiteral("MaxDto"), QStringLiteral("12,5")},
        {QStringLiteral("UsaFacturaProforma"), QStringLiteral("SI")},
        {QStringLiteral("SS_CONFIDENCIALIDAD"), QStringLiteral("SI")},
    };
    for (const auto &f : filas)
        b.fila(QStringLiteral("DATOS"), f.first, f.second);
    // VENDEDOR's empty unit, verproforma 0 and clasepusa ' A,B ' drive the expectations at
    // 357–359.
    b.ejecutar(QStringLiteral(
        "UPDATE TA_USUARIOS SET UNegocio = '', verproforma = 0, clasepusa = ' A,B ' WHERE Nombre = 'VENDEDOR'"));
    UsuarioLogeado = QStringLiteral("VENDEDOR");
    CargarConfiguracion(QStringLiteral("/p/"));
    EXPECT_TRUE(MostrarStockenConsultas);
    EXPECT_FALSE(UsaConsultaLike);
    EXPECT_TRUE(RazonSocialPorUneg);
    EXPECT_FALSE(V_ModificaCPrecio);
    EXPECT_TRUE(C_ModificaCPrecio);
    EXPECT_TRUE(MADERERA);
    EXPECT_FALSE(ModuloOrdenDeTrabajo);
    EXPECT_EQ(Top_Default, QStringLiteral("50"));
    EXPECT_EQ(PERIODO, 2024);
    // TituloClientes is trimmed. The background colour keeps its default even though a CFondo row
    // is stored, and that stored row is left untouched.
    EXPECT_EQ(TituloClientes, QStringLiteral("Clientes"));
    EXPECT_EQ(ColorFondo, 16774118);
    EXPECT_EQ(b.valor(QStringLiteral("SELECT VALOR FROM TA_CONFIGURACION WHERE CLAVE = 'CFondo'")).toString(),
              QStringLiteral("16776960"));
    EXPECT_EQ(CONDIVAEMPRESA, 5);
    // The comma in "12,5" is read as the decimal mark, giving 12.5.
    EXPECT_DOUBLE_EQ(MaxDto, 12.5);
    // An empty unit on the user gives "   1".
    EXPECT_EQ(UNegocio, QStringLiteral("   1"));
    // verproforma 0 on the user keeps UsaFacturaProforma off despite the SI row. clasepusa drops
    // its blanks and the comma: ' A,B ' becomes "AB".
    EXPECT_FALSE(UsaFacturaProforma);
    EXPECT_EQ(clasepusa, QStringLiteral("AB"));
    EXPECT_TRUE(SS_CONFIDENCIALIDAD);
}

// The switches that keep a door closed read however they are written; a
// value that reads as neither yes nor no, or two rows that disagree, keep
// the door closed and say so in the error log.
TEST(CargaConfiguracion, InterruptoresDeSeguridadLeenPalabrasDeVerdad)
{
    struct Caso {
        // The key gets one row per string, and an empty list means no row for it at all.
        QStringList valores; // one row of the key each (none: the key left out)
        bool encendido;
        bool registra; // a line in the error log
    };
    // Missing keys and the no-words (NO, n, 0, empty) read off without a log line, and yes-words
    // read on without one. Unknown words and rows that disagree read on and log. Two rows that
    // agree in meaning but differ in writing ("NO", "no") stay off yet still log.
    const QList<Caso> casos{
        {{}, false, false},
        {{QStringLiteral("SI")}, true, false},
        {{QStringLiteral("SI ")}, true, false},
        {{QStringLiteral(" S ")}, true, false},
        {{QStringLiteral("Sí")}, true, false},
        {{QStringLiteral("1")}, true, false},
        {{QStringLiteral("-1")}, true, false},
        {{QStringLiteral("true")}, true, false},
        {{QStringLiteral("NO")}, false, false},
        {{QStringLiteral(" n ")}, false, false},
        {{QStringLiteral("0")}, false, false},
        {{QStringLiteral("")}, false, false},
        {{QStringLiteral("quizas")}, true, true},
        {{QStringLiteral("SI.")}, true, true},
        {{QStringLiteral("NO"), QStringLiteral("SI")}, true, true},
        {{QStringLiteral("SI"), QStringLiteral("NO")}, true, true},
        {{QStringLiteral("NO"), QStringLiteral("no")}, false, true},
    };
    BaseConfig b;
    for (const char *clave : {"SS_CONFIDENCIALIDAD", "EXIGECLAVECONSULTALIKEARTICULOS"}) {
        for (const Caso &c : casos) {
            b.ejecutar(QStringLiteral("DELETE FROM TA_CONFIGURACION"));
            for (const QString &v : c.valores)
                b.fila(QStringLiteral("DATOS"), QString::fromLatin1(clave), v);
            // The log is removed before each load, so the check at 406 sees only this load's
            // lines. A case counts as logged when the log mentions the key's name.
            QFile::remove(ModuleErrorLogPath());
            UsuarioLogeado = QStringLiteral("VENDEDOR");
            CargarConfiguracion(QStringLiteral("/p/"));
            const bool leido =
                QByteArray(clave) == "SS_CONFIDENCIALIDAD" ? SS_CONFIDENCIALIDAD : EXIGECLAVECONSULTALIKEARTICULOS;
            const QString caso = QString::fromLatin1(clave) + QLatin1Char('=') + c.valores.join(QLatin1Char('|'));
            EXPECT_EQ(leido, c.encendido) << caso.toStdString();
            const QByteArray log = testsupport::readAll(ModuleErrorLogPath());
            EXPECT_EQ(log.contains(clave), c.registra) << caso.toStdString() << " log: " << log.constData();
        }
    }
}

// This double stands in for the consultation services. It records the unit it is handed, returns
// condicion as the IVA condition (also into CondicionIvaTexto) and counts
// CrearConsultasPredeterminadas calls.
struct ConsultasDoble : ServiciosConsultas {
    QString unidadRecibida;
    QString condicion;
    int creadas = 0;
    void CrearConsultasPredeterminadas() override { ++creadas; }
    void DatosEmpresaUnidadNegocio(QString &Unidad, QString &, QString &, QString &, QString &, QString &CondicionIva,
                                   QString &, QString &) override
    {
        unidadRecibida = Unidad;
        CondicionIva = condicion;
        CondicionIvaTexto = condicion;
    }
};

TEST(CargaConfiguracion, CondicionIvaDeLaUnidadDeNegocio)
{
    BaseConfig b;
    b.fila(QStringLiteral("DATOS"), QStringLiteral("CONDIVAEMPRESA"), QStringLiteral("5"));
    b.fila(QStringLiteral("DATOS"), QStringLiteral("CFondo"), QStringLiteral("255"));
    b.fila(QStringLiteral("DATOS"), QStringLiteral("CLetra"), QStringLiteral("255"));
    b.ejecutar(QStringLiteral("UPDATE TA_USUARIOS SET UNegocio = '   2' WHERE Nombre = 'VENDEDOR'"));
    ConsultasDoble doble;
    doble.condicion = QStringLiteral("1");
    // The double is installed through the services' setter for the rest of the test.
    testsupport::Gancho conConsultas(&ServiciosInicio::setServiciosConsultas, &doble);
    UsuarioLogeado = QStringLiteral("VENDEDOR");
    CargarConfiguracion(QStringLiteral("/p/"));
    // The user's stored unit "   2" is what gets passed to DatosEmpresaUnidadNegocio. The numeric
    // condition "1" it returns overrides the CONDIVAEMPRESA row of 5.
    EXPECT_EQ(doble.unidadRecibida, QStringLiteral("   2"));
    EXPECT_EQ(UnidadNegocioActual, QStringLiteral("   2"));
    EXPECT_EQ(CONDIVAEMPRESA, 1);
    EXPECT_EQ(CondicionIvaNumero, 1);
    // A stored CLetra of 255 is taken into ColorLetra, but a stored CFondo of 255 is not taken
    // into ColorFondo.
    EXPECT_EQ(ColorFondo, 16774118);
    EXPECT_EQ(ColorLetra, 255);
    EXPECT_EQ(b.valor(QStringLiteral("SELECT VALOR FROM TA_CONFIGURACION WHERE CLAVE = 'CLETRA'")).toString(),
              QStringLiteral("0"));
    // A condition that is not a number leaves CONDIVAEMPRESA at the row's 5.
    doble.condicion = QStringLiteral("no es numero");
    CargarConfiguracion(QStringLiteral("/p/"));
    EXPECT_EQ(CONDIVAEMPRESA, 5);
}

// ---------- form settings and templates ----------

struct VentanaPrueba {
    // This window holds one control of each kind the form settings handle. It uses array-style
    // names such as "Txtfields(1)" and "OptTipoRep(i)", plus DataField properties. The children
    // are owned by w and freed with it, and the window's object name "Rp_Corvix" appears in
    // template keys such as "Rp_Corvix@Rp_Corvix@Mensual".
    QWidget w;
    QLineEdit *texto, *codigo;
    QCheckBox *marca;
    QVector<QRadioButton *> opciones;
    QComboBox *combo, *plantilla;
    QTableWidget *grilla;
    QTreeWidget *vista;
    VentanaPrueba()
    {
        w.setObjectName(QStringLiteral("Rp_Corvix"));
        w.setGeometry(100, 80, 700, 500);
        texto = new QLineEdit(&w);
        texto->setObjectName(QStringLiteral("Txtfields(1)"));
        texto->setProperty("DataField", QStringLiteral("Titulo"));
        codigo = new QLineEdit(&w);
        codigo->setObjectName(QStringLiteral("Txtfields(0)"));
        codigo->setProperty("DataField", QStringLiteral("IdArticulo"));
        marca = new QCheckBox(&w);
        marca->setObjectName(QStringLiteral("chkResumido"));
        marca->setProperty("DataField", QStringLiteral("Resumido"));
        for (int i = 0; i < 3; ++i) {
            auto *o = new QRadioButton(&w);
            o->setObjectName(QStringLiteral("OptTipoRep(%1)").arg(i));
            opciones.append(o);
        }
        // Option 0 starts checked, so restoring option 2 is a visible change.
        opciones[0]->setChecked(true);
        combo = new QComboBox(&w);
        combo->setObjectName(QStringLiteral("cboOrden"));
        combo->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")});
        plantilla = new QComboBox(&w);
        plantilla->setObjectName(QStringLiteral("CboPlantilla"));
        // The template box is editable so tests can type a new name with setCurrentText.
        plantilla->setEditable(true);
        grilla = new QTableWidget(2, 3, &w);
        grilla->setObjectName(QStringLiteral("Grilla"));
        vista = new QTreeWidget(&w);
        vista->setObjectName(QStringLiteral("Vista"));
        vista->setHeaderLabels({QStringLiteral("Uno"), QStringLiteral("Dos")});
    }
};

// This stands for a new run inside the same process. Shared connections and globals are reset, the
// main connection reopens, and the user is set.
void reabrir(BaseDePrueba &b, const QString &usuario)
{
    DB_Dll::resetShared();
    ModGlobal::reiniciarEstado();
    b.abrirPrincipal();
    UsuarioLogeado = usuario;
}

TEST(ConfigFormulario, GuardaYRestauraEnDosEjecuciones)
{
    BaseDePrueba b;
    // A user name with an apostrophe shows that rows are keyed by user with the quote kept
    // (queried as 'O''NEIL').
    UsuarioLogeado = QStringLiteral("O'NEIL");
    {
        VentanaPrueba v;
        // Trailing blanks are trimmed on save, so the second run reads "Ranking 'anual'".
        v.texto->setText(QStringLiteral("Ranking 'anual'   "));
        v.codigo->setText(QStringLiteral("0001"));
        v.marca->setChecked(true);
        v.opciones[2]->setChecked(true);
        v.combo->setCurrentIndex(3);
        v.grilla->setColumnWidth(0, 40);
        v.grilla->setColumnWidth(1, 90);
        v.grilla->setColumnWidth(2, 120);
        v.grilla->setCurrentCell(0, 2);
        v.vista->header()->resizeSection(0, 77);
        // A negative left edge comes back as 0 in the second run, while the top of 50 is kept.
        v.w.setGeometry(-200, 50, 100, 60);
        ASSERT_TRUE(GrabarConfigFormulario(&v.w, QString(), QString()));
        // The second save replaces the first. There is still one Text row for the user and one Top
        // row in all.
        ASSERT_TRUE(GrabarConfigFormulario(&v.w, QString(), QString())); // saving twice keeps one set
    }
    EXPECT_EQ(b.contar(QStringLiteral(
                  "SELECT COUNT(*) FROM TA_CONFIG_FORM WHERE USUARIO = 'O''NEIL' AND PROPIEDAD = 'Text'")),
              1);
    EXPECT_EQ(b.contar(QStringLiteral("SELECT COUNT(*) FROM TA_CONFIG_FORM WHERE PROPIEDAD = 'Top'")), 1);
    // ORDER BY ID DESC takes the newest stored row for the grid.
    EXPECT_EQ(
        b.valor(QStringLiteral("SELECT VALOR FROM TA_CONFIG_FORM WHERE NOMBRE = 'Grilla' ORDER BY ID DESC")).toString(),
        QStringLiteral("1800"));

    // The shared connections are reset before the child process opens the same database.
    DB_Dll::resetShared();
    // The second run is another process of this program on the same folder.
    QProcess segunda;
    // The child gets the test's folder through RP_CORVIX_HOME and runs only the disabled test
    // below. Its output must report one passed test, and it has 120 seconds to finish.
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    entorno.insert(QStringLiteral("RP_CORVIX_HOME"), b.carpeta());
    segunda.setProcessEnvironment(entorno);
    segunda.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_filter=ConfigFormulario.DISABLED_SegundaEjecucion"),
                   QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(segunda.waitForFinished(120000));
    const QString salida = QString::fromLocal8Bit(segunda.readAllStandardOutput());
    EXPECT_EQ(segunda.exitCode(), 0) << salida.toStdString();
    EXPECT_TRUE(salida.contains(QStringLiteral("[  PASSED  ] 1 test"))) << salida.toStdString();
}

// Run by the test above as the program's second run.
TEST(ConfigFormulario, DISABLED_SegundaEjecucion)
{
    // This test is meaningful only when launched by the one above. Without the variable it fails
    // here.
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("RP_CORVIX_HOME"));
    DB_Dll &db = DB_Dll::Main();
    db.gServidor = QStringLiteral("LOCAL");
    // It opens the same database by name, as a fresh program run would.
    db.gDBName = db.gUsuario = db.gUserPassWord = BaseDePrueba::nombreBase();
    db.OpenServerADODB(false, 3, QString(), true, false);
    ASSERT_TRUE(db.gOpenFlag);
    UsuarioLogeado = QStringLiteral("O'NEIL");
    VentanaPrueba v;
    LeerConfigFormulario(&v.w, QString(), QString());
    EXPECT_EQ(v.texto->text(), QStringLiteral("Ranking 'anual'"));
    EXPECT_TRUE(v.codigo->text().isEmpty()); // Txtfields(0) with an ID field is not kept
    EXPECT_TRUE(v.marca->isChecked());
    EXPECT_TRUE(v.opciones[2]->isChecked());
    EXPECT_EQ(v.combo->currentIndex(), 3);
    EXPECT_EQ(v.grilla->columnWidth(0), 40);
    EXPECT_EQ(v.grilla->columnWidth(2), 120);
    EXPECT_EQ(v.vista->header()->sectionSize(0), 77);
    EXPECT_EQ(v.w.geometry().left(), 0);
    EXPECT_EQ(v.w.geometry().top(), 50);
    EXPECT_EQ(v.w.geometry().width(), 3500 / 15);
    // Another user sees nothing of it.
    UsuarioLogeado = QStringLiteral("ADMIN");
    VentanaPrueba otro;
    LeerConfigFormulario(&otro.w, QString(), QString());
    EXPECT_TRUE(otro.texto->text().isEmpty());
    // The shared connections are released before the child process exits.
    DB_Dll::resetShared();
}

TEST(ConfigFormulario, FiltroPorControl)
{
    // Naming a control saves and reads that control alone. The row count stays the same,
    // cboOrden's row now holds 1, and a filtered read restores the combo while the text box stays
    // empty.
    BaseDePrueba b;
    UsuarioLogeado = QStringLiteral("ADMIN");
    VentanaPrueba v;
    v.texto->setText(QStringLiteral("uno"));
    v.combo->setCurrentIndex(2);
    ASSERT_TRUE(GrabarConfigFormulario(&v.w, QString(), QString()));
    const int total = b.contar(QStringLiteral("SELECT COUNT(*) FROM TA_CONFIG_FORM"));
    v.combo->setCurrentIndex(1);
    ASSERT_TRUE(GrabarConfigFormulario(&v.w, QString(), QStringLiteral("cboOrden")));
    EXPECT_EQ(b.contar(QStringLiteral("SELECT COUNT(*) FROM TA_CONFIG_FORM")), total);
    EXPECT_EQ(b.valor(QStringLiteral("SELECT VALOR FROM TA_CONFIG_FORM WHERE NOMBRE = 'cboOrden'")).toString(),
              QStringLiteral("1"));
    VentanaPrueba r;
    LeerConfigFormulario(&r.w, QString(), QStringLiteral("cboOrden"));
    EXPECT_EQ(r.combo->currentIndex(), 1);
    EXPECT_TRUE(r.texto->text().isEmpty());
}

TEST(PlantillasFormulario, GuardarAplicarListarYBorrar)
{
    BaseDePrueba b;
    UsuarioLogeado = QStringLiteral("ADMIN");
    {
        VentanaPrueba v;
        // With no templates stored, the list offers "General" alone.
        CargarPlantillas(QStringLiteral("Rp_Corvix"), &v.w);
        ASSERT_EQ(v.plantilla->count(), 1);
        EXPECT_EQ(v.plantilla->currentText(), QStringLiteral("General"));
        v.texto->setText(QStringLiteral("mensual"));
        v.plantilla->setCurrentText(QStringLiteral("Mensual"));
        GrabarPlantilla(QStringLiteral("Rp_Corvix"), &v.w);
        v.texto->setText(QStringLiteral("peligrosa"));
        v.plantilla->setCurrentText(QStringLiteral("x' OR '1'='1"));
        // A name full of quotes is saved and listed like any other, giving two entries.
        GrabarPlantilla(QStringLiteral("Rp_Corvix"), &v.w);
        EXPECT_EQ(v.plantilla->currentText(), QStringLiteral("x' OR '1'='1"));
        EXPECT_EQ(v.plantilla->count(), 2);
    }
    // Templates are stored under the form name plus "@" plus the template name, with an empty
    // USUARIO so any user can apply them. The window position (Top) is not part of them.
    EXPECT_EQ(
        b.contar(QStringLiteral("SELECT COUNT(*) FROM TA_CONFIG_FORM WHERE FORMULARIO = 'Rp_Corvix@Rp_Corvix@Mensual' "
                                "AND USUARIO = '' AND PROPIEDAD = 'Top'")),
        0);
    EXPECT_GT(
        b.contar(QStringLiteral(
            "SELECT COUNT(*) FROM TA_CONFIG_FORM WHERE FORMULARIO = 'Rp_Corvix@Rp_Corvix@Mensual' AND USUARIO = ''")),
        0);

    // Another user in another run applies it.
    reabrir(b, QStringLiteral("VENDEDOR"));
    VentanaPrueba v;
    CargarPlantillas(QStringLiteral("Rp_Corvix"), &v.w);
    ASSERT_EQ(v.plantilla->count(), 2);
    v.plantilla->setCurrentText(QStringLiteral("Mensual"));
    AplicarPlantilla(QStringLiteral("Rp_Corvix"), &v.w);
    EXPECT_EQ(v.texto->text(), QStringLiteral("mensual"));
    EXPECT_EQ(v.plantilla->currentText(), QStringLiteral("Mensual"));

    v.plantilla->setCurrentText(QStringLiteral("x' OR '1'='1"));
    // Deleting the quoted template removes only its rows; Mensual's rows remain. The list then
    // holds "Mensual" alone while the edit text shows "General".
    EliminarPlantilla(QStringLiteral("Rp_Corvix"), &v.w);
    EXPECT_EQ(v.plantilla->count(), 1);
    EXPECT_EQ(v.plantilla->itemText(0), QStringLiteral("Mensual"));
    EXPECT_EQ(v.plantilla->currentText(), QStringLiteral("General"));
    EXPECT_GT(b.contar(QStringLiteral(
                  "SELECT COUNT(*) FROM TA_CONFIG_FORM WHERE FORMULARIO = 'Rp_Corvix@Rp_Corvix@Mensual'")),
              0);

    v.plantilla->setCurrentText(QStringLiteral("NoExiste"));
    v.texto->setText(QStringLiteral("sin cambio"));
    // Applying a name that is not stored leaves the controls as they were.
    AplicarPlantilla(QStringLiteral("Rp_Corvix"), &v.w);
    EXPECT_EQ(v.texto->text(), QStringLiteral("sin cambio"));
}

// A template of every kind of control, saved with each on its first choice,
// on a middle one and on its last, then applied over other choices: each
// control comes back to what was saved (the first entry of a combo box too).
TEST(PlantillasFormulario, CadaControlVuelveASuPrimeraSuUltimaYUnaDelMedio)
{
    BaseDePrueba b;
    UsuarioLogeado = QStringLiteral("ADMIN");
    // The three saves cover index 0, empty text and an unchecked box, so a first or empty choice
    // must come back too, not just non-default values. PartiallyChecked exercises a tri-state
    // check box.
    struct Eleccion {
        const char *plantilla;
        int combo, opcion;
        Qt::CheckState marca;
        const char *texto;
    };
    const Eleccion elecciones[] = {
        {"Primeras", 0, 0, Qt::Unchecked, ""},
        {"Del medio", 2, 1, Qt::PartiallyChecked, "medio"},
        {"Ultimas", 3, 2, Qt::Checked, "último"},
    };
    const auto elegir = [](VentanaPrueba &v, const Eleccion &e) {
        v.combo->setCurrentIndex(e.combo);
        v.opciones[e.opcion]->setChecked(true);
        v.marca->setCheckState(e.marca);
        v.texto->setText(QString::fromUtf8(e.texto));
    };
    VentanaPrueba v;
    CargarPlantillas(QStringLiteral("Rp_Corvix"), &v.w);
    for (const Eleccion &e : elecciones) {
        elegir(v, e);
        v.plantilla->setCurrentText(QString::fromUtf8(e.plantilla));
        ASSERT_TRUE(GrabarPlantilla(QStringLiteral("Rp_Corvix"), &v.w)) << e.plantilla;
    }
    // Each template is applied over each of the other two, making six runs.
    for (const Eleccion &e : elecciones) {
        for (const Eleccion &otra : elecciones) {
            if (&otra == &e)
                continue;
            SCOPED_TRACE(std::string(e.plantilla) + " over " + otra.plantilla);
            elegir(v, otra);
            v.plantilla->setCurrentText(QString::fromUtf8(e.plantilla));
            AplicarPlantilla(QStringLiteral("Rp_Corvix"), &v.w);
            EXPECT_EQ(v.combo->currentIndex(), e.combo);
            EXPECT_TRUE(v.opciones[e.opcion]->isChecked());
            EXPECT_EQ(v.marca->checkState(), e.marca);
            EXPECT_EQ(v.texto->text(), QString::fromUtf8(e.texto));
            EXPECT_EQ(v.plantilla->currentText(), QString::fromUtf8(e.plantilla));
        }
    }
}

// ---------- audit rows ----------

TEST(FilasAuditoria, AccesoAccionYErrorConValoresLigados)
{
    BaseDePrueba b;
    // COMPUTERNAME is set in lower case, and the access row stores it uppercased as "PC-01".
    qputenv("COMPUTERNAME", "pc-01");
    UsuarioLogeado = QStringLiteral("o'neil");
    ParametroAdicional = QStringLiteral("P1");
    // Menu row M9 names this test program's file as its process and is among o'neil's tasks. The
    // access row expects the program name and the task name, both uppercased, while NombreUsuario
    // keeps the user as typed.
    b.ejecutar(QStringLiteral(
        "INSERT INTO TA_MENU (Clave, Proceso, Nombre) VALUES ('M9', 'C:\\QM\\test_startup.exe', 'Ranking de ventas')"));
    b.ejecutar(QStringLiteral("INSERT INTO TA_TAREAS (USUARIO, TAREA) VALUES ('o''neil', 'M9')"));
    RegistrarAccesoFormulario(QString());
    EXPECT_EQ(
        b.valor(QStringLiteral(
                    "SELECT Maquina || '|' || Usuario || '|' || Formulario || '|' || Tarea || '|' || NombreUsuario "
                    "FROM Control_Acceso"))
            .toString(),
        QStringLiteral("PC-01|O'NEIL|TEST_STARTUP|RANKING DE VENTAS|o'neil"));
    // The uppercased user written to the row does not change the global.
    EXPECT_EQ(UsuarioLogeado, QStringLiteral("o'neil"));
    // Ingreso is stored as text in dd/MM/yy hh:mm form.
    EXPECT_TRUE(QDateTime::fromString(b.valor(QStringLiteral("SELECT Ingreso FROM Control_Acceso")).toString(),
                                      QStringLiteral("dd/MM/yy hh:mm"))
                    .isValid());

    QString complemento;
    // With no voucher, the complement comes back as "0" and the action type is A. The given text
    // goes to SYSTEMUSER, and Proceso is expected to be 255 characters long.
    GrabarAccionComprobante(QString(), QString(), complemento, true, false,
                            QStringLiteral("Intento de inicio de sesion fallido"), QString(), false);
    EXPECT_EQ(complemento, QStringLiteral("0"));
    EXPECT_EQ(
        b.valor(QStringLiteral(
                    "SELECT TRIM(TC) || '|' || IdComprobante || '|' || IdComplemento || '|' || Tipo_accion || '|' || "
                    "Usuario || '|' || SYSTEMUSER || '|' || ProcesoLote || '|' || Cuenta || '|' || LENGTH(Proceso) "
                    "FROM V_MV_CPTEACCIONES"))
            .toString(),
        QStringLiteral("||0|A|o'neil|Intento de inicio de sesion fallido|||255"));
    // Overlong inputs are cut to fit: 300 characters become 255 in SYSTEMUSER, and a 19-digit
    // account becomes its first 15 digits. The flags of this call give type M.
    QString largo(300, QLatin1Char('d'));
    GrabarAccionComprobante(QStringLiteral("FC"), QStringLiteral("1"), complemento, false, true, largo,
                            QStringLiteral("1234567890123456789"), false);
    EXPECT_EQ(b.valor(QStringLiteral("SELECT Tipo_accion || '|' || LENGTH(SYSTEMUSER) || '|' || Cuenta FROM "
                                     "V_MV_CPTEACCIONES ORDER BY ID DESC"))
                  .toString(),
              QStringLiteral("M|255|123456789012345"));

    QString proceso;
    // The proceso out-parameter receives this program's name. A 260-character description is cut
    // to 250, while the SQL keeps its quotes and the user keeps its case.
    GrabarErrorAuxErr(QStringLiteral("UPDATE x SET y = 'z'"), proceso, 2627, QString(260, QLatin1Char('e')));
    EXPECT_EQ(proceso, QStringLiteral("test_startup"));
    EXPECT_EQ(b.valor(QStringLiteral("SELECT Proceso || '|' || Error || '|' || LENGTH(Descripcion) || '|' || sql || "
                                     "'|' || Usuario FROM AUX_ERR"))
                  .toString(),
              QStringLiteral("test_startup|2627|250|UPDATE x SET y = 'z'|o'neil"));
}

TEST(FilasAuditoria, MapeoDeProgramasDeLaSuite)
{
    // Program names map to an audit name or action: a known program is renamed, others are not
    // logged or logged without a task, and this program stays as it is.
    EXPECT_EQ(MapearPrograma(QStringLiteral("fs_v_mv_soltenh")).nombre, QStringLiteral("V_MV_SOLTEN"));
    EXPECT_EQ(MapearPrograma(QStringLiteral("QMBACKUP")).accion, MapeoAcceso::NoRegistrar);
    EXPECT_EQ(MapearPrograma(QStringLiteral("V_MV_QZ")).accion, MapeoAcceso::SinTarea);
    EXPECT_EQ(MapearPrograma(QStringLiteral("Rp_Corvix")).accion, MapeoAcceso::SinCambio);
}

// ---------- utilities on the database ----------

TEST(UtilidadesDatos, EjercicioYFechaDelServidor)
{
    BaseDePrueba b;
    // The year's dates, stored as ISO text, come back as dd/MM/yyyy. An unknown year empties both
    // outputs and shows one message, whose line break is a lone \r.
    b.ejecutar(
        QStringLiteral("INSERT OR IGNORE INTO MV_EJERCICIOS (PERIODO, DESCRIPCION, \"Fecha DESDE\", \"Fecha Hasta\") "
                       "VALUES (2024, 'Ejercicio 2024', '2024-01-01', '2024-12-31')"));
    platform::ScriptedMessages msgs;
    QString desde = QStringLiteral("x"), hasta = QStringLiteral("y");
    ObtenerFechasEjercicio(desde, hasta, 2024);
    EXPECT_EQ(desde, QStringLiteral("01/01/2024"));
    EXPECT_EQ(hasta, QStringLiteral("31/12/2024"));
    EXPECT_EQ(msgs.count(), 0);
    ObtenerFechasEjercicio(desde, hasta, 1899);
    EXPECT_TRUE(desde.isEmpty());
    EXPECT_TRUE(hasta.isEmpty());
    ASSERT_EQ(msgs.count(), 1);
    EXPECT_EQ(msgs.last().text,
              QStringLiteral("No se han creado Ejercicios!!!\rPara crear un Ejercicio debe hacerlo desde "
                             "la configuración del sistema"));
    const QDateTime servidor = FechaServidor();
    EXPECT_TRUE(servidor.isValid());
    // The server date must be within two minutes of the local clock.
    EXPECT_LT(qAbs(servidor.secsTo(QDateTime::currentDateTime())), 120);
    b.ejecutar(
        QStringLiteral("INSERT INTO TA_CONFIGURACION (GRUPO, CLAVE, VALOR) VALUES ('DATOS','SeparadorHora','.')"));
    // BaseDePrueba, unlike BaseConfig, does not set the table name, so it is set here for the
    // separator row to be read.
    TablaConfiguracion = QStringLiteral("ta_configuracion");
    qint32 h = 0, m = 0;
    // 90 minutes gives "1.50" as decimal hours and "01:30" as clock time. The clock form also
    // fills h with 1 and m with 30.
    EXPECT_EQ(FormatoHorasMinutos(90, h, m, false), QStringLiteral("1.50"));
    EXPECT_EQ(FormatoHorasMinutos(90, h, m, true), QStringLiteral("01:30"));
    EXPECT_EQ(h, 1);
    EXPECT_EQ(m, 30);
}

TEST(UtilidadesDatos, FechaServidorSinConexionUsaElReloj)
{
    BaseDePrueba b(false);
    // With no connection, FechaServidor falls back to the local clock, checked to within five
    // seconds.
    EXPECT_LT(qAbs(FechaServidor().secsTo(QDateTime::currentDateTime())), 5);
}

} // namespace

TEST(PlantillasFormulario, GrabacionConLaBaseOcupadaPreguntaUnaVezYNoSeMuestraComoGrabada)
{
    BaseDePrueba b;
    UsuarioLogeado = QStringLiteral("ADMIN");
    VentanaPrueba v;
    CargarPlantillas(QStringLiteral("Rp_Corvix"), &v.w);
    platform::ScriptedMessages msgs;
    // Another connection holds the database while the template is saved: the
    // window's one short wait, the data layer's busy question once; the
    // operator gives up there and nothing more is shown.
    msgs.setDefaultAnswer(vb::vbCancel);
    // The test's own connection takes an exclusive lock, so the template's save meets a busy
    // database.
    ASSERT_TRUE(b.ejecutar(QStringLiteral("BEGIN EXCLUSIVE")));
    v.plantilla->setCurrentText(QStringLiteral("Trimestral"));
    const size_t esperas = ado::sqliteBusyWaits();
    EXPECT_FALSE(GrabarPlantilla(QStringLiteral("Rp_Corvix"), &v.w));
    EXPECT_EQ(ado::sqliteBusyWaits() - esperas, 1u);
    EXPECT_EQ(ado::sqliteLastBusyWaitMs(), data::kEsperaVentanaMs);
    ASSERT_TRUE(b.ejecutar(QStringLiteral("ROLLBACK")));
    ASSERT_EQ(msgs.count(), 1);
    EXPECT_TRUE(msgs.messages.first().text.startsWith(QStringLiteral("La base de datos está en uso")));
    // A failed save neither lists the name nor leaves any rows behind.
    EXPECT_EQ(v.plantilla->findText(QStringLiteral("Trimestral")), -1);
    EXPECT_EQ(v.plantilla->count(), 1); // "General" only
    EXPECT_EQ(b.contar(QStringLiteral("SELECT COUNT(*) FROM TA_CONFIG_FORM WHERE FORMULARIO LIKE '%Trimestral'")), 0);
    // Once the database is free the same save goes through.
    EXPECT_TRUE(GrabarPlantilla(QStringLiteral("Rp_Corvix"), &v.w));
    EXPECT_NE(v.plantilla->findText(QStringLiteral("Trimestral")), -1);
}

// Another station holds the database (an exclusive lock, a writer's reserved
// lock, only a read transaction, which lets the save write and holds back
// its commit): the save costs at most one short wait and the busy question,
// with Reintentar. Cancelar ends the transaction: nothing saved, nothing shown as
// saved, no lock left (another station writes at once) and the next save
// after the release commits; Reintentar after the release commits. "Grabada"
// only for what another connection reads back.
TEST(PlantillasFormulario, GrabacionBajoOtraEstacionTerminaSuTransaccionYOfreceReintentar)
{
    using T = testsupport::EntornoDemo::Tenencia;
    // Each kind of hold is tried with each answer, using a fresh database environment per case so
    // nothing carries over.
    for (const T tenencia : testsupport::EntornoDemo::kTenencias) {
        for (const int respuesta : {vb::vbCancel, vb::vbRetry}) {
            SCOPED_TRACE(testsupport::EntornoDemo::caso(tenencia, respuesta));
            BaseDePrueba b;
            UsuarioLogeado = QStringLiteral("ADMIN");
            VentanaPrueba v;
            CargarPlantillas(QStringLiteral("Rp_Corvix"), &v.w);
            platform::ScriptedMessages msgs;
            // Another connection holds the database in the given way, and the busy question is set
            // to be answered with respuesta.
            ASSERT_TRUE(b.tomarBase(msgs, respuesta, tenencia));
            v.plantilla->setCurrentText(QStringLiteral("Trimestral"));
            auto guardadas = [&b] {
                return b.contar(
                    QStringLiteral("SELECT COUNT(*) FROM TA_CONFIG_FORM WHERE FORMULARIO LIKE '%@Trimestral'"));
            };
            const size_t esperas = ado::sqliteBusyWaits();
            const bool grabada = GrabarPlantilla(QStringLiteral("Rp_Corvix"), &v.w);
            // SQLite answers a transaction that has read and asks for the write
            // lock another writer holds at once (waiting could deadlock): no wait then
            EXPECT_EQ(ado::sqliteBusyWaits() - esperas, tenencia == T::Reservada ? 0u : 1u);
            EXPECT_EQ(ado::sqliteLastBusyWaitMs(), data::kEsperaVentanaMs);
            ASSERT_EQ(msgs.count(), 1); // the question, and no «No se pudo grabar» after it
            EXPECT_TRUE(msgs.last().text.startsWith(QStringLiteral("La base de datos está en uso")));
            // The question offers Retry and Cancel with the critical icon.
            EXPECT_EQ(msgs.last().style, vb::vbRetryCancel + vb::vbCritical);
            b.soltarBase();
            // Right after the release another connection writes at once, so the save left no
            // transaction or lock open.
            EXPECT_TRUE(b.otraEstacionEscribeAlInstante());
            EXPECT_EQ(grabada, respuesta == vb::vbRetry);
            // The save's result, the stored rows and the listed name must all agree.
            EXPECT_EQ(guardadas() > 0, grabada);
            EXPECT_EQ(v.plantilla->findText(QStringLiteral("Trimestral")) >= 0, grabada);
            if (!grabada) {
                // the next save commits: it is no part of a transaction left open
                v.plantilla->setCurrentText(QStringLiteral("Trimestral"));
                EXPECT_TRUE(GrabarPlantilla(QStringLiteral("Rp_Corvix"), &v.w));
                EXPECT_GT(guardadas(), 0);
                EXPECT_TRUE(b.otraEstacionEscribeAlInstante());
            }
        }
    }
}

// A deletion the database refuses (here a rule of its own) is told with the
// database's reason, and the template stays listed and stored.
TEST(PlantillasFormulario, BorradoRechazadoSeInformaYLaPlantillaQueda)
{
    BaseDePrueba b;
    UsuarioLogeado = QStringLiteral("ADMIN");
    VentanaPrueba v;
    platform::ScriptedMessages msgs;
    v.plantilla->setCurrentText(QStringLiteral("Trimestral"));
    ASSERT_TRUE(GrabarPlantilla(QStringLiteral("Rp_Corvix"), &v.w));
    // A trigger that aborts every delete on the table stands for the database refusing the
    // deletion.
    ASSERT_TRUE(b.ejecutar(QStringLiteral("CREATE TRIGGER ZZ_SIN_BORRADO BEFORE DELETE ON TA_CONFIG_FORM "
                                          "BEGIN SELECT RAISE(ABORT, 'plantillas protegidas'); END")));
    // The save's messages are cleared so the count below holds only the delete's messages.
    msgs.messages.clear();
    EliminarPlantilla(QStringLiteral("Rp_Corvix"), &v.w);
    ASSERT_EQ(msgs.count(), 1);
    // The message starts with a fixed line ending in CRLF and carries the trigger's text. The rows
    // and the list entry both remain.
    EXPECT_TRUE(msgs.last().text.startsWith(QStringLiteral("No se pudo borrar la plantilla \"Trimestral\".\r\n")))
        << msgs.last().text.toStdString();
    EXPECT_TRUE(msgs.last().text.contains(QStringLiteral("plantillas protegidas"))) << msgs.last().text.toStdString();
    EXPECT_EQ(msgs.last().title, QStringLiteral("Aviso al Operador"));
    EXPECT_GT(b.contar(QStringLiteral("SELECT COUNT(*) FROM TA_CONFIG_FORM WHERE FORMULARIO LIKE '%@Trimestral'")), 0);
    EXPECT_NE(v.plantilla->findText(QStringLiteral("Trimestral")), -1);
}

TEST(PlantillasFormulario, NombresQueNoCabenSeRechazanYUnBlancoAdelanteSeBorra)
{
    BaseDePrueba b;
    UsuarioLogeado = QStringLiteral("ADMIN");
    VentanaPrueba v;
    platform::ScriptedMessages msgs;
    const int maximo = largoMaximoPlantilla(QStringLiteral("Rp_Corvix"), &v.w);
    // The longest name is 100 minus the prefix "Rp_Corvix@Rp_Corvix@": 100 − 20 = 80 characters.
    EXPECT_EQ(maximo, 100 - int(QStringLiteral("Rp_Corvix@Rp_Corvix@").size()));
    struct Caso {
        const char *nombre;
        QString plantilla;
        bool grabada;
        QString aviso;
    };
    const QString largo = QString(maximo, QLatin1Char('A'));
    // An 80-character name is saved. Two 81-character names sharing its start are both rejected,
    // so neither overwrites it under a cut-down name. Blanks alone ask for a name, and surrounding
    // blanks are trimmed to "Semanal".
    const QList<Caso> casos{
        {"justo", largo, true, QString()},
        {"uno_de_mas", largo + QStringLiteral("B"), false,
         QStringLiteral("El nombre de la plantilla es demasiado largo: admite hasta %1 caracteres.").arg(maximo)},
        {"otro_de_mas_con_el_mismo_comienzo", largo + QStringLiteral("C"), false,
         QStringLiteral("El nombre de la plantilla es demasiado largo: admite hasta %1 caracteres.").arg(maximo)},
        {"en_blanco", QStringLiteral("   "), false, QStringLiteral("Escriba el nombre de la plantilla.")},
        {"blancos_alrededor", QStringLiteral("  Semanal "), true, QString()},
    };
    for (const Caso &c : casos) {
        msgs.messages.clear();
        // The text box holds the case's name, so applying a template later shows which save wrote
        // it.
        v.texto->setText(QString::fromLatin1(c.nombre));
        v.plantilla->setCurrentText(c.plantilla);
        EXPECT_EQ(GrabarPlantilla(QStringLiteral("Rp_Corvix"), &v.w), c.grabada) << c.nombre;
        if (c.aviso.isEmpty()) {
            EXPECT_EQ(msgs.count(), 0) << c.nombre;
        } else {
            ASSERT_EQ(msgs.count(), 1) << c.nombre;
            EXPECT_EQ(msgs.last().text, c.aviso) << c.nombre;
        }
    }
    // The name that fits kept its own content: the longer ones did not overwrite it.
    v.plantilla->setCurrentText(largo);
    AplicarPlantilla(QStringLiteral("Rp_Corvix"), &v.w);
    EXPECT_EQ(v.texto->text(), QStringLiteral("justo"));
    EXPECT_GT(b.contar(QStringLiteral(
                  "SELECT COUNT(*) FROM TA_CONFIG_FORM WHERE FORMULARIO = 'Rp_Corvix@Rp_Corvix@Semanal'")),
              0);

    // A template stored with a blank in front of its name (as earlier
    // versions saved it) is listed and deleted.
    b.ejecutar(
        QStringLiteral("INSERT INTO TA_CONFIG_FORM (FORMULARIO,USUARIO,TIPOOBJETO,NOMBRE,PROPIEDAD,DATAFIELD,VALOR) "
                       "VALUES ('Rp_Corvix@Rp_Corvix@ Mensual','','QLineEdit','Txtfields','Text','Titulo','x')"));
    CargarPlantillas(QStringLiteral("Rp_Corvix"), &v.w);
    // The list shows the stored name with its leading blank, and deleting it removes the stored
    // rows.
    const int indice = v.plantilla->findText(QStringLiteral(" Mensual"));
    ASSERT_NE(indice, -1);
    v.plantilla->setCurrentIndex(indice);
    EliminarPlantilla(QStringLiteral("Rp_Corvix"), &v.w);
    EXPECT_EQ(b.contar(QStringLiteral("SELECT COUNT(*) FROM TA_CONFIG_FORM WHERE FORMULARIO LIKE '%Mensual'")), 0);
    EXPECT_EQ(v.plantilla->findText(QStringLiteral(" Mensual")), -1);
}
