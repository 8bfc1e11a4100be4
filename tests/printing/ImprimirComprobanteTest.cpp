// Printing a document through the recording print object: formula lists,
// selection formulas, copies and captions, destinations, printer rows,
// report files per document type and station, area prints, journal
// entries, payment media and contacts, on the demo database.
#include "AuxiliarComprobantes.h"
#include "BaseImpresion.h"
#include "DB_Dll.h"
#include "FilasAuxiliares.h"
#include "ImprimirAsiento.h"
#include "ImprimirComprobante.h"
#include "MediosDePago.h"
#include "MsgBox.h"
#include "NombreReporte.h"
#include "PrintObject.h"
#include "RecordingReportFilePrinter.h"

#include <QDir>
#include <QFileInfo>
#include <tuple>

using namespace impresion;

namespace {

// Tests read the jobs a print produced from m_motor and the message boxes it showed from m_cajas.
// Both are members, so each test starts with its own recorder.
class ImpresionComprobante : public impresiontest::BaseImpresion {
protected:
    void SetUp() override
    {
        BaseImpresion::SetUp();
        // The global print object is reset after the base setup so that a destination or other
        // state left by an earlier test cannot leak into this one. Its destination is checked
        // directly in DestinosPorDefectoYDelLlamador.
        platform::printObject() = platform::PrintObject();
    }

    // The report key starts as the document type. A destino of -1 lets the configuration decide,
    // while any other value is kept (see DestinosPorDefectoYDelLlamador).
    ParametrosImpresion parametros(const char *tc, const char *id, int destino = -1)
    {
        ParametrosImpresion p;
        p.tc = QString::fromLatin1(tc);
        p.idComprobante = QString::fromLatin1(id);
        p.claveReporte = p.tc;
        p.destino = destino;
        return p;
    }
    QString carpeta() const { return CarpetaPrograma(); }
    // Only file names are compared, so these checks do not depend on where the program folder
    // lies.
    static QStringList nombres(const QList<platform::PrintJob> &jobs)
    {
        QStringList r;
        for (const platform::PrintJob &j : jobs)
            r << QFileInfo(j.reportFile).fileName();
        return r;
    }
    // The report lookup only needs the file to exist, so a minimal body is written.
    void crearArchivo(const QString &relativo) { testsupport::writeAll(archivo(relativo), "{}"); }

    // This holds every job the print hands to the engine (file, destination, formulas, printer,
    // sub-reports) and the finish codes in call order. failWith makes the engine fail.
    platform::RecordingReportFilePrinter m_motor;
    // This holds the message boxes shown (title and text) and supplies the replies the code under
    // test receives.
    platform::ScriptedMessages m_cajas;
};

// The station as it appears in selection formulas. Rows stored with other letter cases
// ("pc-caja1|…", "PC-CAJA1|…") still match it, so the comparison ignores case.
const QString kEstacion = QStringLiteral("PC-CAJA1|ANA");

} // namespace

// An electronic invoice on the window gives one job, built from the configured electronic forms
// folder, the selection formula, the two formula lists and the logon.
TEST_F(ImpresionComprobante, FacturaElectronicaAPantallaUnaSolaVezConSusFormulas)
{
    ParametrosImpresion p = parametros("FC", "000600000201A");
    ImprimirComprobante(p);
    ASSERT_EQ(m_motor.jobs.size(), 1); // same file for every copy: the window shows it once
    const platform::PrintJob &j = m_motor.jobs.first();
    EXPECT_EQ(j.reportFile, QStringLiteral("RPTS_CORVAXIS/eFC-A.RPT")); // the configured folder, as configured
    EXPECT_EQ(j.destination, platform::printdest::Window);
    // The destination chosen during the print is written back into the parameters.
    EXPECT_EQ(p.destino, platform::printdest::Window);
    // The preparation clause appears only when the preparation is non-zero, and p.preparacion is
    // filled in by the call itself.
    EXPECT_EQ(j.selectionFormula,
              QStringLiteral(" {V_MV_CPTE.TC} = 'FC' AND {V_MV_CPTE.IDCOMPROBANTE} = '000600000201A' AND "
                             "{V_MV_CPTE.IDCOMPLEMENTO} = 0 AND {Aux_MV_CPte.USUARIO} = '")
                  + kEstacion + QLatin1Char('\'')
                  + (p.preparacion == 0
                         ? QString()
                         : QStringLiteral(" AND {AUX_MV_CPTE.Preparacion} = ") + QString::number(p.preparacion)));
    EXPECT_EQ(p.preparacion, UltimaPreparacion()); // the process's last preparation when none is given
    // The same selection formula is also handed back to the caller.
    EXPECT_EQ(p.seleccion, j.selectionFormula);
    const QString direccion = QStringLiteral("AV. SAN MARTIN 1450 (5000) CORDOBA - CORDOBA Tel:(0351) 423-5566");
    // This list ends with an empty entry. Its footer names the payment media found for the
    // invoice, and the card amount 18746 is the one ObtieneMediosDePagoComprobante returns in
    // MediosDePagoDeTodosLosRecibos.
    EXPECT_EQ(j.formulaList,
              (QStringList{QStringLiteral("NombreEmpresa = 'CORVIX DEMO S.A.'"),
                           QStringLiteral("Direccion = '") + direccion + QLatin1Char('\''),
                           QStringLiteral("Localidad= 'CORDOBA'"), QStringLiteral("CodigoPostal= '5000'"),
                           QStringLiteral("Telefono= 'Teléfono: (0351) 423-5566'"),
                           QStringLiteral("Condicion IVA= 'IVA:RESPONSABLE INSCRIPTO'"),
                           QStringLiteral("CUIT= 'CUIT:30-71234569-8'"),
                           QStringLiteral("PieDePagina = 'Su pago: CAJA 40000 TARJETAS DE CREDITO A COBRAR 18746   "
                                          "                      -> (Precios en pesos)'"),
                           QString()}));
    // In this list a formula name need not match its content: Localidad, for example, carries the
    // gross-income line. The last entry is the copy caption, with a trailing blank.
    EXPECT_EQ(j.formulas,
              (QStringList{QStringLiteral("NombreEmpresa='CORVIX DEMO S.A.'"),
                           QStringLiteral("Localidad='Ingresos Brutos: 901-123456-7'"),
                           QStringLiteral("Direccion='Inicio de Actividades: 01/03/2010'"),
                           QStringLiteral("Encabezado='") + direccion + QLatin1Char('\''),
                           QStringLiteral("CodigoPostal='ORIGINAL' ")}));
    EXPECT_TRUE(j.subReports.isEmpty());
    // The connection text of the test database is passed on to the engine unchanged.
    EXPECT_EQ(j.logon, QStringLiteral("DSN=CORVIX_DEMO; UID=CORVIX_DEMO; PWD=CORVIX_DEMO"));
    // Code 30 is the closing call, made once after all jobs.
    EXPECT_EQ(m_motor.finishCodes, QList<int>{30});
}

// The printer text " Laser 2 |  USB001 " is split at "|" and trimmed. The name and the driver take
// the left part, and the port takes the right part.
TEST_F(ImpresionComprobante, CopiasYLeyendasEnImpresora)
{
    // Five copies of a credit note B (not electronic) with four report files.
    sql(QStringLiteral("INSERT INTO TA_CONFIG_IMP_CPTE (TC, LETRA, USUARIO, impresora, CantCopias, DestinoDefault) "
                       "VALUES ('NC', 'B', 'pc-caja1|ana', ' Laser 2 |  USB001 ', '5', 'Impresora')"));
    // Each configured file must exist, which is why they are created next. A missing configured
    // file falls back with two warnings (see ArchivosDeReportePorClaveYEstacion).
    sql(QStringLiteral("UPDATE TA_REPORTES SET Archivo = 'nc1.RPT', Archivo2 = 'nc2.RPT', Archivo3 = 'nc3.RPT', "
                       "Archivo4 = 'nc4.RPT' WHERE NOMBRE = 'NC-B'"));
    for (const char *f : {"nc1.RPT", "nc2.RPT", "nc3.RPT", "nc4.RPT"})
        crearArchivo(QString::fromLatin1(f));
    ParametrosImpresion p = parametros("NC", "000500000104B");
    ImprimirComprobante(p);
    // Copies beyond the fourth reuse the fourth file.
    EXPECT_EQ(nombres(m_motor.jobs), (QStringList{"nc1.RPT", "nc2.RPT", "nc3.RPT", "nc4.RPT", "nc4.RPT"}));
    QStringList leyendas;
    for (const platform::PrintJob &j : m_motor.jobs) {
        leyendas << j.formulas.join(QLatin1Char('|'));
        EXPECT_EQ(j.destination, platform::printdest::Printer);
        EXPECT_EQ(j.printerName, QStringLiteral("Laser 2"));
        EXPECT_EQ(j.printerDriver, QStringLiteral("Laser 2"));
        EXPECT_EQ(j.printerPort, QStringLiteral("USB001"));
    }
    // The third copy and every later one carry TRIPLICADO.
    EXPECT_EQ(leyendas,
              (QStringList{"Encabezado = 'ORIGINAL'", "Encabezado = 'DUPLICADO'", "Encabezado = 'TRIPLICADO'",
                           "Encabezado = 'TRIPLICADO'", "Encabezado = 'TRIPLICADO'"}));
    // On the window the fifth copy repeats the fourth file and is not shown.
    m_motor.jobs.clear();
    ParametrosImpresion v = parametros("NC", "000500000104B", platform::printdest::Window);
    ImprimirComprobante(v);
    EXPECT_EQ(nombres(m_motor.jobs), (QStringList{"nc1.RPT", "nc2.RPT", "nc3.RPT", "nc4.RPT"}));
    // One copy when asked.
    m_motor.jobs.clear();
    ParametrosImpresion u = parametros("NC", "000500000104B");
    // copiaUnica prints only the first file, with one job, whatever CantCopias says.
    u.copiaUnica = true;
    ImprimirComprobante(u);
    EXPECT_EQ(nombres(m_motor.jobs), QStringList{"nc1.RPT"});
}

// DestinoDefault is matched without regard to case. "Ninguno" prints like the window, and an empty
// text gives destination 0 but still prints. "Selectivo" and a fiscal controller give 0 and print
// nothing. Any caller destination other than -1 wins over the row.
TEST_F(ImpresionComprobante, DestinosPorDefectoYDelLlamador)
{
    const struct {
        const char *nombre;
        const char *destinoDefault;
        int destino;
        int esperado;
        int impresiones;
    } casos[] = {
        {"Pantalla", "Pantalla", -1, platform::printdest::Window, 1},
        {"Ninguno imprime como Pantalla", "Ninguno", -1, platform::printdest::Window, 1},
        {"Impresora", "impresora", -1, platform::printdest::Printer, 1},
        {"correo", "E-M@ail", -1, platform::printdest::Mail, 1},
        {"sin texto: 0", "", -1, 0, 1},
        {"Selectivo no imprime", "Selectivo", -1, 0, 0},
        {"Controlador Fiscal fuera del programa diferido", "Controlador Fiscal: Epson", -1, 0, 0},
        {"el del llamador sin cambios", "Impresora", platform::printdest::File, platform::printdest::File, 1},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        m_motor.jobs.clear();
        m_motor.finishCodes.clear();
        // The global print object is reset for each case, because it holds the destination read
        // back below.
        platform::printObject() = platform::PrintObject();
        // After the delete, NC-B has exactly one row, with a NULL user (every station) and the
        // case's destination bound as a parameter.
        sql(QStringLiteral("DELETE FROM TA_CONFIG_IMP_CPTE WHERE TC = 'NC' AND LETRA = 'B'"));
        sql(QStringLiteral("INSERT INTO TA_CONFIG_IMP_CPTE (TC, LETRA, USUARIO, impresora, CantCopias, DestinoDefault) "
                           "VALUES ('NC', 'B', NULL, 'Oficina', '1', ?)"),
            {QString::fromUtf8(c.destinoDefault)});
        ParametrosImpresion p = parametros("NC", "000500000104B", c.destino);
        ImprimirComprobante(p);
        EXPECT_EQ(p.destino, c.esperado);
        EXPECT_EQ(platform::printObject().destination(), c.esperado);
        ASSERT_EQ(m_motor.jobs.size(), c.impresiones);
        // The closing call runs even when nothing was printed.
        EXPECT_EQ(m_motor.finishCodes, QList<int>{30});
        // "Selectivo" still hands the selection back.
        EXPECT_TRUE(p.seleccion.contains(QStringLiteral("{V_MV_CPTE.IDCOMPROBANTE} = '000500000104B'")));
        if (c.impresiones && c.esperado == platform::printdest::Printer) {
            // A printer text without "|" is a name with no port.
            EXPECT_EQ(m_motor.jobs.first().printerName, QStringLiteral("Oficina"));
            EXPECT_EQ(m_motor.jobs.first().printerPort, QString());
        }
        if (c.impresiones && c.esperado == platform::printdest::Window) {
            EXPECT_EQ(m_motor.jobs.first().printerName, QString()); // no printer on the window
        }
    }
}

// A station's own row wins over the NULL-user row. Copies are read from text: the leading number
// is taken ("4 copias" reads 4) and halves round to even (3.5 becomes 4, 2.5 becomes 2). A
// destination is trimmed. When no row matches (letter C), the printer becomes empty and the copies
// 0, while the lines and the destination keep what was passed in.
TEST_F(ImpresionComprobante, FilaDeImpresoraDeLaEstacionODeTodas)
{
    sql(QStringLiteral(
        "INSERT INTO TA_CONFIG_IMP_CPTE (TC, LETRA, USUARIO, impresora, CantCopias, CantLineas, DestinoDefault) VALUES "
        "('ND', 'A', NULL, 'Todas | LPT1', '2.5', '30', 'Pantalla'), ('ND', 'A', 'PC-CAJA1|ana', 'Mia | LPT2', '3.5', "
        "'40', 'Impresora'), "
        "('ND', 'B', NULL, 'Otra', '4 copias', NULL, ' Impresora '), ('ND', 'C', '', 'Vacia', '1', '1', 'Pantalla')"));
    const struct {
        const char *letra;
        const char *estacion;
        const char *impresora;
        int copias, lineas;
        const char *destino;
    } casos[] = {
        {"A", "", "Mia | LPT2", 4, 40, "Impresora"},              // the station's own row; 3.5 rounds to 4
        {"A", "otra-pc|luis", "Todas | LPT1", 2, 30, "Pantalla"}, // the row of every station; 2.5 rounds to 2
        {"B", "", "Otra", 4, 0, "Impresora"},                     // "4 copias" reads 4; NULL lines read 0
        {"C", "", "", 0, 7, "sin cambio"},                        // an empty station text is no station
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.letra);
        // These seed values show which outputs the call overwrites and which it leaves alone.
        QString impresora = QStringLiteral("x"), destino = QStringLiteral("sin cambio"),
                estacion = QString::fromLatin1(c.estacion);
        int copias = -1, lineas = 7;
        // All outputs are in/out references. An empty station means the current one, and it is
        // written back in lower case.
        ObtieneImpresoraComprobante(QStringLiteral("ND"), QString::fromLatin1(c.letra), impresora, copias, lineas,
                                    destino, estacion);
        EXPECT_EQ(impresora, QString::fromLatin1(c.impresora));
        EXPECT_EQ(copias, c.copias);
        EXPECT_EQ(lineas, c.lineas);
        EXPECT_EQ(destino, QString::fromLatin1(c.destino));
        // The written-back station is checked only for cases that passed none.
        if (!*c.estacion) {
            EXPECT_EQ(estacion, QStringLiteral("pc-caja1|ana"));
        }
    }
}

// The cases show that an empty column between filled ones repeats the previous file, while
// trailing empty columns take the key's default file. With a document id, a configured e-invoice
// folder wins over the row. A QR start date later than the invoice's own date picks the _SINQR
// form, and one on the invoice's own day picks the QR form.
TEST_F(ImpresionComprobante, ArchivosDeReportePorClaveYEstacion)
{
    // Each case: the rows of TA_REPORTES, the files of the program folder,
    // the configuration; the main file, the four files, the warnings.
    struct Caso {
        const char *nombre;
        QString tipo;
        QString claveEstacion;
        QString id;
        QList<QStringList> filas; // NOMBRE, Archivo .. Archivo4
        QStringList archivos;
        // Configuration rows (CLAVE, VALOR) inserted into TA_CONFIGURACION for the case.
        QList<QPair<QString, QString>> cfg;
        QString principal;
        QStringList cuatro;
        // The number of message boxes the lookup is expected to show.
        int avisos;
    };
    // The key's default file in the program folder. It is the fallback in most FC-A cases.
    const QString fca = QStringLiteral("$/FC-A.rpt");
    const QList<Caso> casos = {
        {"clave sin guion: su archivo del programa",
         "STK5",
         "",
         "",
         {},
         {"STK5.rpt"},
         {},
         "$/STK5.rpt",
         {"$/STK5.rpt", "$/STK5.rpt", "$/STK5.rpt", "$/STK5.rpt"},
         0},
        {"la fila de la estacion gana",
         "FC-A",
         "",
         "",
         {{"pc-caja1|ana|FC-A", "est.RPT"}, {"FC-A", "clave.RPT"}},
         {"est.RPT", "clave.RPT", "FC-A.rpt"},
         {},
         "est.RPT",
         {"est.RPT", fca, fca, fca},
         0},
        {"con clave de estacion solo la clave",
         "FC-A",
         "X",
         "",
         {{"pc-caja1|ana|FC-A", "est.RPT"}, {"FC-A", "clave.RPT"}},
         {"est.RPT", "clave.RPT"},
         {},
         "clave.RPT",
         {"clave.RPT", fca, fca, fca},
         0}, // found by the first look-up: empty columns give the (missing) default, untold here
        {"fila de la clave: vacios repiten el anterior",
         "FC-A",
         "",
         "",
         {{"FC-A", "a.RPT", "b.RPT", "", "d.RPT"}},
         {"a.RPT", "b.RPT", "d.RPT"},
         {},
         "a.RPT",
         {"a.RPT", "b.RPT", "b.RPT", "d.RPT"},
         0},
        {"archivo configurado que falta: dos avisos",
         "FC-A",
         "",
         "",
         {{"FC-A", "falta.RPT"}},
         {"FC-A.rpt"},
         {},
         fca,
         {fca, fca, fca, fca},
         2},
        {"sin fila: el nombre corto sin aviso",
         "FC-A",
         "",
         "",
         {},
         {"FC.RPT"},
         {},
         "$/FC.RPT",
         {"$/FC.RPT", "$/FC.RPT", "$/FC.RPT", "$/FC.RPT"},
         0},
        // No layout at all: the key's default file, without a box on the way
        // (the print refuses the document once).
        {"sin fila ni archivos: el de la clave, sin avisos", "FC-A", "", "", {}, {}, {}, fca, {fca, fca, fca, fca}, 0},
        {"nombre sin extension",
         "NC-A",
         "",
         "",
         {{"NC-A", "Factura"}},
         {"Factura.rpt"},
         {},
         "$/Factura.rpt",
         {"$/Factura.rpt", "$/Factura.rpt", "$/Factura.rpt", "$/Factura.rpt"},
         0},
        {"LiqOpg toma la fila OPG-X",
         "LiqOpg",
         "",
         "",
         {{"OPG-X", "opg.RPT", "opg2.RPT"}},
         {"opg.RPT", "opg2.RPT", "LiqOpg.rpt"},
         {},
         "opg.RPT",
         {"opg.RPT", "opg2.RPT", "$/LiqOpg.rpt", "$/LiqOpg.rpt"},
         0},
        {"remito R: la carpeta configurada",
         "RM-R",
         "",
         "000600000205R",
         {{"RM-R", "remito.RPT"}},
         {"remito.RPT", "forms/RM-R.rpt"},
         {{"RUTA_FORMULARIOS_EFACTURA", "forms"}},
         "forms/RM-R.rpt",
         {"forms/RM-R.rpt", "forms/RM-R.rpt", "forms/RM-R.rpt", "forms/RM-R.rpt"},
         0},
        {"electronico anterior al QR: solo la extension final",
         "FC-A",
         "",
         "000600000201A",
         {},
         {"FC-A.rpt", "f.RPT/eFC-A_SINQR.RPT"},
         {{"RUTA_FORMULARIOS_EFACTURA", "f.RPT"}, {"FechaInicioeFacQR", "01/01/2025"}},
         "f.RPT/eFC-A_SINQR.RPT",
         {"f.RPT/eFC-A_SINQR.RPT", "f.RPT/eFC-A_SINQR.RPT", "f.RPT/eFC-A_SINQR.RPT", "f.RPT/eFC-A_SINQR.RPT"},
         0},
        {"electronico del dia del QR",
         "FC-A",
         "",
         "000600000201A",
         {},
         {"FC-A.rpt", "f/eFC-A.RPT"},
         {{"RUTA_FORMULARIOS_EFACTURA", "f"}, {"FechaInicioeFacQR", "16/12/2024"}},
         "f/eFC-A.RPT",
         {"f/eFC-A.RPT", "f/eFC-A.RPT", "f/eFC-A.RPT", "f/eFC-A.RPT"},
         0},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        testsupport::TempProgramFolder vacia(false);
        // Both tables are cleared so that each case sees only its own rows and settings.
        sql(QStringLiteral("DELETE FROM TA_REPORTES"));
        sql(QStringLiteral(
            "DELETE FROM TA_CONFIGURACION WHERE CLAVE IN ('RUTA_FORMULARIOS_EFACTURA', 'FechaInicioeFacQR')"));
        for (const QStringList &f : c.filas) {
            QVariantList v;
            // Always five values. value() gives an empty QString for a missing index, so a short
            // row fills the remaining columns with empty text.
            for (int i = 0; i < 5; ++i)
                v << f.value(i);
            sql(QStringLiteral(
                    "INSERT INTO TA_REPORTES (NOMBRE, Archivo, Archivo2, Archivo3, Archivo4) VALUES (?, ?, ?, ?, ?)"),
                v);
        }
        for (const auto &[k, v] : c.cfg)
            sql(QStringLiteral("INSERT INTO TA_CONFIGURACION (GRUPO, CLAVE, VALOR, ValorAux, PoliticaNegocio) VALUES "
                               "('DATOS', ?, ?, '', 0)"),
                {k, v});
        const QString base = CarpetaPrograma();
        for (const QString &a : c.archivos) {
            // Creates subfolders such as "forms" or "f.RPT" before writing the files inside them.
            QDir().mkpath(QFileInfo(base + a).path());
            testsupport::writeAll(base + a, "{}");
        }
        // Cleared so that the count covers only this lookup.
        m_cajas.clear();
        QString tipo = c.tipo;
        QStringList cuatro;
        // The main file is returned, and the four per-copy files come back through the pointer.
        const QString principal = NombreReporte(tipo, c.claveEstacion, &cuatro, c.id);
        // "$/" stands for the program folder (default files); configured
        // names come back as configured.
        const auto ruta = [&](const QString &a) { return a.startsWith(QLatin1String("$/")) ? base + a.mid(2) : a; };
        EXPECT_EQ(principal, ruta(c.principal));
        QStringList esperados;
        for (const QString &a : c.cuatro)
            esperados << ruta(a);
        EXPECT_EQ(cuatro, esperados);
        EXPECT_EQ(m_cajas.count(), c.avisos);
        if (c.avisos) {
            EXPECT_EQ(m_cajas.last().title, QStringLiteral("Aviso al Operador"));
        }
        // Removed again after each case so that later tests do not inherit an e-invoice folder or
        // a QR start date.
        sql(QStringLiteral(
            "DELETE FROM TA_CONFIGURACION WHERE CLAVE IN ('RUTA_FORMULARIOS_EFACTURA', 'FechaInicioeFacQR')"));
    }
}

// Area rows (NPS_IMPRESION_n) give a printer as "name | port" in VALOR. Only the first, with
// ValorAux " |1", adds a job here: "9999|" and "1" do not.
TEST_F(ImpresionComprobante, ImpresionesPorAreaDeUnaNotaDePedido)
{
    QString tc = QStringLiteral("NP");
    // Asserted so that a failed preparation stops the test before any jobs are counted.
    ASSERT_TRUE(PrepararComprobante(tc, QStringLiteral("000500000106X"), true).listoParaImprimir());
    const char *const area =
        "INSERT INTO TA_CONFIGURACION (GRUPO, CLAVE, VALOR, ValorAux, PoliticaNegocio) VALUES ('DATOS', ?, ?, ?, 0)";
    sql(QString::fromLatin1(area),
        {QStringLiteral("NPS_IMPRESION_1"), QStringLiteral("Cocina | COM3"), QStringLiteral(" |1")});
    sql(QString::fromLatin1(area),
        {QStringLiteral("NPS_IMPRESION_2"), QStringLiteral("Nadie"), QStringLiteral("9999|")});
    sql(QString::fromLatin1(area),
        {QStringLiteral("NPS_IMPRESION_3"), QStringLiteral("Sin barra"), QStringLiteral("1")});
    // "_" is not a wildcard: this key is no area.
    sql(QString::fromLatin1(area),
        {QStringLiteral("NPSXIMPRESIONX4"), QStringLiteral("Intrusa"), QStringLiteral("|1")});
    // Destination Printer, so the copies go to the document's configured printer, "Deposito".
    ParametrosImpresion p = parametros("NP", "000500000106X", platform::printdest::Printer);
    ImprimirComprobante(p);
    ASSERT_EQ(m_motor.jobs.size(), 4); // two copies, each followed by its area
    const QString articulos =
        QStringLiteral("({AUX_MV_CPTE.IDARTICULO} = 'CANO12' or {AUX_MV_CPTE.IDARTICULO} = 'CODO12' or "
                       "{AUX_MV_CPTE.IDARTICULO} = 'VALV34')");
    // The jobs alternate between the document and its area job. The area job's selection is the
    // document formula in parentheses, ANDed with the area's articles, and it carries the same
    // caption as its copy.
    for (int n = 0; n < 2; ++n) {
        const platform::PrintJob &doc = m_motor.jobs.at(2 * n);
        const platform::PrintJob &areaJob = m_motor.jobs.at(2 * n + 1);
        EXPECT_EQ(doc.printerName, QStringLiteral("Deposito"));
        EXPECT_EQ(areaJob.printerName, QStringLiteral("Cocina"));
        EXPECT_EQ(areaJob.printerPort, QStringLiteral("COM3"));
        EXPECT_EQ(areaJob.selectionFormula,
                  QLatin1Char('(') + doc.selectionFormula + QStringLiteral(") AND ") + articulos);
        EXPECT_EQ(areaJob.formulas,
                  QStringList{n == 0 ? QStringLiteral("Encabezado = 'ORIGINAL'")
                                     : QStringLiteral("Encabezado = 'DUPLICADO'")});
    }
}

// The entries print to the window with the option set, with one finish code 10 per job and no
// closing call. The date is accepted both as yyyy-MM-dd and as dd/MM/yyyy, and an empty result is
// told in a box that names the document and the date.
TEST_F(ImpresionComprobante, ComprobanteContableImprimeSusAsientosSinCierre)
{
    const struct {
        const char *tc;
        const char *id;
        const char *fecha;
        bool contable;
        int asientos;
        const char *aviso; // told when there is nothing to print
    } casos[] = {
        {"AS", "000600000401X", "2024-12-31", false, 1, nullptr}, // accounting type of V_TA_CPTE
        {"RN", "000600000401X", "2024-12-31", false, 0,           // always accounting; no entries of its own
         "El comprobante RN 0006-00000401-X no tiene asientos del 31/12/2024."},
        {"FC", "000600000201A", "16/12/2024", true, 1, nullptr}, // the caller asks for the entries
        {"FC", "000600000201A", "2024-12-17", true, 0,           // entries of another date only
         "El comprobante FC 0006-00000201-A no tiene asientos del 17/12/2024."},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(std::string(c.tc) + " " + c.fecha);
        m_motor.jobs.clear();
        m_motor.finishCodes.clear();
        m_cajas.clear();
        ParametrosImpresion p = parametros(c.tc, c.id);
        p.fecha = QString::fromLatin1(c.fecha);
        p.esContable = c.contable;
        ImprimirComprobante(p);
        // esContable comes back set even for cases that passed false, such as RN, which is always
        // accounting.
        EXPECT_TRUE(p.esContable);
        ASSERT_EQ(m_motor.jobs.size(), c.asientos);
        if (c.aviso) {
            ASSERT_EQ(m_cajas.count(), 1);
            EXPECT_EQ(m_cajas.last().text, QString::fromUtf8(c.aviso));
            EXPECT_EQ(m_cajas.last().title, QStringLiteral("Aviso al Operador"));
        } else {
            EXPECT_EQ(m_cajas.count(), 0);
        }
        // (as standard vectors: Qt's comparison of two empty lists hands
        // memcmp a null pointer, which the sanitizer build reports)
        EXPECT_EQ(std::vector<int>(m_motor.finishCodes.cbegin(), m_motor.finishCodes.cend()),
                  std::vector<int>(size_t(c.asientos), 10)); // no closing call 30
        for (const platform::PrintJob &j : m_motor.jobs) {
            EXPECT_EQ(j.reportFile, QStringLiteral("Asientos"));
            EXPECT_EQ(j.destination, platform::printdest::Window);
            EXPECT_TRUE(j.option);
            EXPECT_EQ(
                j.formulas,
                (QStringList{QStringLiteral("EMPRESA = 'CORVIX DEMO S.A.'"), QStringLiteral("ENQUEMONEDA = '1'")}));
            EXPECT_TRUE(j.selectionFormula.startsWith(
                QStringLiteral("{MV_ASIENTOS.PERIODO} = '2024' AND {MV_ASIENTOS.TC} = '") + QString::fromLatin1(c.tc)));
        }
    }
}

// Two entries of one document on one date: with a period each is its own
// job, selected by period, month and entry number; with period 0 an entry is
// selected by its document alone, so one job holds both and the document is
// printed once (each entry's job held both: two jobs, each entry twice).
TEST_F(ImpresionComprobante, DosAsientosDeUnComprobanteUnaVezCadaUno)
{
    // Each pass uses its own document number, so the period-0 pass does not see the rows from the
    // 2024 pass. Each entry has two lines that balance 100 against 100. With a period, the entry
    // numbers are shifted by 10 (9101 becomes 9111), which is what the expected formulas name.
    for (const int periodo : {2024, 0}) {
        SCOPED_TRACE(periodo);
        const QString numero = periodo == 0 ? QStringLiteral("00000410") : QStringLiteral("00000411");
        for (const int asiento : {9101, 9102})
            for (const auto &[renglon, debe, haber] : {std::tuple{1, 100.0, 0.0}, std::tuple{2, 0.0, 100.0}})
                ASSERT_TRUE(sql(QStringLiteral("INSERT INTO MV_ASIENTOS (NROASIENTO, FECHA, RENGLON, CUENTA, DEBE, "
                                               "HABER, LEYENDA, CONFIDENCIAL, TC, SUCURSAL, NUMERO, LETRA, "
                                               "MES_OPERATIVO, PERIODO) VALUES (?, '2024-12-31', ?, '5.2.1.03', ?, ?, "
                                               "'', 0, 'AS', '0006', ?, 'X', 12, ?)"),
                                {asiento + (periodo == 0 ? 0 : 10), renglon, debe, haber, numero, periodo}));
        m_motor.jobs.clear();
        ParametrosImpresion p = parametros("AS", "0006");
        // The id is read by position: a 4-digit branch, an 8-digit number and the letter.
        p.idComprobante = QStringLiteral("0006") + numero + QLatin1Char('X');
        p.fecha = QStringLiteral("2024-12-31");
        ImprimirComprobante(p);
        QStringList formulas;
        for (const platform::PrintJob &j : m_motor.jobs)
            formulas << j.selectionFormula;
        const QString documento = QStringLiteral("{MV_ASIENTOS.TC} = 'AS' AND {MV_ASIENTOS.SUCURSAL} = '0006' AND "
                                                 "{MV_ASIENTOS.NUMERO} = '%1' AND {MV_ASIENTOS.LETRA} = 'X'")
                                      .arg(numero);
        // With period 0 there is one job, with a date clause. Otherwise there is one job per
        // entry, selected by month and entry number.
        if (periodo == 0) {
            EXPECT_EQ(formulas,
                      QStringList{QStringLiteral("{MV_ASIENTOS.PERIODO} = '0' AND ") + documento
                                  + QStringLiteral(" AND {MV_ASIENTOS.FECHA} = Date(2024, 12, 31)")});
        } else {
            EXPECT_EQ(formulas,
                      (QStringList{QStringLiteral("{MV_ASIENTOS.PERIODO} = '2024' AND ") + documento
                                       + QStringLiteral(" AND {MV_ASIENTOS.MES_OPERATIVO} = 12 AND "
                                                        "{MV_ASIENTOS.NUMERO ASIENTO} = 9111"),
                                   QStringLiteral("{MV_ASIENTOS.PERIODO} = '2024' AND ") + documento
                                       + QStringLiteral(" AND {MV_ASIENTOS.MES_OPERATIVO} = 12 AND "
                                                        "{MV_ASIENTOS.NUMERO ASIENTO} = 9112")}));
        }
        EXPECT_EQ(m_cajas.count(), 0);
    }
}

// The type is trimmed and an apostrophe is doubled. The period may be an int or text (" 0 " reads
// 0), and the entry number is trimmed (" 15 " gives 15). With period 0 the month and number are
// not used, and a date clause is added only for a valid date. A month that is not a number makes
// the call return false.
TEST_F(ImpresionComprobante, FormulaDeUnAsiento)
{
    const struct {
        const char *nombre;
        const char *tc, *mes, *numero;
        QVariant periodo;
        const char *formula;
        // The default is an invalid QDate, which adds no date clause.
        QDate fecha = QDate();
    } casos[] = {
        {"período 0, por comprobante", " RN ", "", "", 0,
         "{MV_ASIENTOS.PERIODO} = '0' AND {MV_ASIENTOS.TC} = 'RN' AND {MV_ASIENTOS.SUCURSAL} = '0001' AND "
         "{MV_ASIENTOS.NUMERO} = '00000015' AND {MV_ASIENTOS.LETRA} = 'X'"},
        {"período 0, por comprobante y día", "RN", "", "", QStringLiteral(" 0 "),
         "{MV_ASIENTOS.PERIODO} = '0' AND {MV_ASIENTOS.TC} = 'RN' AND {MV_ASIENTOS.SUCURSAL} = '0001' AND "
         "{MV_ASIENTOS.NUMERO} = '00000015' AND {MV_ASIENTOS.LETRA} = 'X' AND {MV_ASIENTOS.FECHA} = Date(2024, 12, "
         "24)",
         QDate(2024, 12, 24)},
        {"por periodo y asiento", "RN", "3", " 15 ", QStringLiteral("2024"),
         "{MV_ASIENTOS.PERIODO} = '2024' AND {MV_ASIENTOS.TC} = 'RN' AND {MV_ASIENTOS.SUCURSAL} = '0001' AND "
         "{MV_ASIENTOS.NUMERO} = '00000015' AND "
         "{MV_ASIENTOS.LETRA} = 'X' AND {MV_ASIENTOS.MES_OPERATIVO} = 3 AND {MV_ASIENTOS.NUMERO ASIENTO} = 15"},
        {"un apostrofo no termina el texto", "R'N", "", "", 0,
         "{MV_ASIENTOS.PERIODO} = '0' AND {MV_ASIENTOS.TC} = 'R''N' AND {MV_ASIENTOS.SUCURSAL} = '0001' AND "
         "{MV_ASIENTOS.NUMERO} = '00000015' AND {MV_ASIENTOS.LETRA} = 'X'"},
        {"mes que no es numero", "RN", "3 OR 1=1", "15", 2024, nullptr},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        QString formula, error;
        const bool ok = FormulaAsiento(QString::fromLatin1(c.tc), QStringLiteral("0001"), QStringLiteral("00000015"),
                                       QStringLiteral("X"), QString::fromLatin1(c.mes), QString::fromLatin1(c.numero),
                                       c.periodo, &formula, &error, c.fecha);
        // A nullptr expected formula marks a case that must fail.
        EXPECT_EQ(ok, c.formula != nullptr);
        if (c.formula) {
            EXPECT_EQ(formula, QString::fromLatin1(c.formula));
        }
    }
    // The report by the flags.
    ImprimirAsiento(QStringLiteral("FC"), QStringLiteral("0006"), QStringLiteral("00000201"), QStringLiteral("A"), {},
                    {}, 0, true, false, true);
    // With the flags given above, one job of AsientoCCosto is printed to the printer, with its
    // sub-report.
    ASSERT_EQ(m_motor.jobs.size(), 1);
    EXPECT_EQ(m_motor.jobs.first().reportFile, QStringLiteral("AsientoCCosto"));
    EXPECT_EQ(m_motor.jobs.first().subReports, QStringList{QStringLiteral("AsientoSueldosCC")});
    EXPECT_EQ(m_motor.jobs.first().destination, platform::printdest::Printer);
}

// An id is read by position: one that starts with a blank is refused with
// what is wrong with it (it was "no se encuentra el formulario FC-.rpt"),
// for a document and for an accounting one, and nothing is printed.
TEST_F(ImpresionComprobante, IdQueEmpiezaConUnEspacioSeRechazaDiciendoPorQue)
{
    for (const char *tc : {"FC", "AS"})
        for (const char *id : {" 000600000201A", "\t000600000201A", "  00060000201A"}) {
            SCOPED_TRACE(std::string(tc) + " [" + id + "]");
            m_cajas.clear();
            m_motor.jobs.clear();
            ParametrosImpresion p = parametros(tc, id, platform::printdest::Window);
            ImprimirComprobante(p);
            EXPECT_TRUE(m_motor.jobs.isEmpty());
            ASSERT_EQ(m_cajas.count(), 1);
            // The message quotes the type and the id exactly as given, blanks included.
            EXPECT_EQ(m_cajas.last().text,
                      QStringLiteral("El comprobante %1 «%2» no se puede imprimir: su identificador empieza con un "
                                     "espacio, y debe ser la sucursal (4 dígitos), el número (8) y la letra.")
                          .arg(QString::fromLatin1(tc), QString::fromLatin1(id)));
            EXPECT_EQ(m_cajas.last().title, QStringLiteral("Aviso al Operador"));
        }
    // The same id without the blank prints.
    m_cajas.clear();
    // A control case: the same id without the blank does produce jobs.
    ParametrosImpresion p = parametros("FC", "000600000201A", platform::printdest::Window);
    ImprimirComprobante(p);
    EXPECT_FALSE(m_motor.jobs.isEmpty());
}

TEST_F(ImpresionComprobante, ElCierreCorreTambienAlAbandonar)
{
    // The engine fails with this text, which must reach the box shown to the operator.
    m_motor.failWith = QStringLiteral("La impresora no responde");
    // The operator answers Abort to the failure box, and the closing call must still follow.
    m_cajas.answer(vb::vbAbort);
    ParametrosImpresion p = parametros("NC", "000500000104B", platform::printdest::Printer);
    ImprimirComprobante(p);
    ASSERT_EQ(m_cajas.count(), 1);
    EXPECT_TRUE(m_cajas.last().text.contains(QStringLiteral("La impresora no responde")));
    EXPECT_EQ(m_motor.finishCodes, QList<int>{30});
    // Ignore goes on with the next copy.
    m_motor.finishCodes.clear();
    // With one copy, the single failing job is followed only by the closing call.
    sql(QStringLiteral("UPDATE TA_CONFIG_IMP_CPTE SET CantCopias = '1'"));
    m_cajas.clear();
    m_cajas.setDefaultAnswer(vb::vbIgnore);
    ImprimirComprobante(p);
    EXPECT_EQ(m_motor.finishCodes, QList<int>{30});
}

TEST_F(ImpresionComprobante, ConsultaRechazadaLaTrataLaRutinaDeLaImpresion)
{
    // A query the database refuses is told once, by the print's own error routine: Ignore prints without the
    // formula the query was for, Abort leaves without printing; the closing call runs either way.
    sql(QStringLiteral("DROP TABLE TA_CONDIVA"));
    // Each reply is tried against the same refused query.
    for (const int respuesta : {int(vb::vbIgnore), int(vb::vbAbort)}) {
        SCOPED_TRACE(respuesta);
        m_cajas.clear();
        m_cajas.answer(respuesta);
        m_motor.jobs.clear();
        m_motor.finishCodes.clear();
        ParametrosImpresion p = parametros("FC", "000600000201A", platform::printdest::Window);
        ImprimirComprobante(p);
        ASSERT_EQ(m_cajas.count(), 1);
        EXPECT_TRUE(m_cajas.last().text.contains(QStringLiteral("TA_CONDIVA"))) << m_cajas.last().text.toStdString();
        // The box title names the routine, ImprimirComprobante.
        EXPECT_TRUE(m_cajas.last().title.contains(QStringLiteral("ImprimirComprobante")))
            << m_cajas.last().title.toStdString();
        EXPECT_EQ(m_motor.finishCodes, QList<int>{30});
        if (respuesta == vb::vbAbort) {
            EXPECT_TRUE(m_motor.jobs.isEmpty());
            continue;
        }
        // With Ignore, printing goes on without the failed formula, and the rest of the list
        // (CUIT) is kept.
        ASSERT_EQ(m_motor.jobs.size(), 1);
        const QStringList &lista = m_motor.jobs.first().formulaList;
        EXPECT_FALSE(lista.join(QLatin1Char('|')).contains(QStringLiteral("Condicion IVA")));
        EXPECT_TRUE(lista.contains(QStringLiteral("CUIT= 'CUIT:30-71234569-8'")));
    }
}

TEST_F(ImpresionComprobante, FormularioPedidoQueNoExiste)
{
    ParametrosImpresion p = parametros("NC", "000500000104B");
    // modo names a report file directly, and here it does not exist.
    p.modo = QStringLiteral("no/existe.RPT");
    ImprimirComprobante(p);
    EXPECT_TRUE(m_motor.jobs.isEmpty());
    ASSERT_EQ(m_cajas.count(), 1);
    // No job is printed, the title is "Atención" rather than the operator warning, and the closing
    // call still runs.
    EXPECT_EQ(m_cajas.last().text, QStringLiteral("No se encuentra el Formulario no/existe.RPT"));
    EXPECT_EQ(m_cajas.last().title, QStringLiteral("Atención"));
    EXPECT_EQ(m_motor.finishCodes, QList<int>{30});
}

TEST_F(ImpresionComprobante, CopiasYArchivoNombradoConSusPropiasListas)
{
    // The copies give "NCCP" the purchase sub-reports and print "RETSUSS" from the report reference; one
    // report file named by the caller does neither.
    crearArchivo(QStringLiteral("nombrado.RPT"));
    crearArchivo(QStringLiteral("retsuss.RPT"));
    crearArchivo(QStringLiteral("retsuss2.RPT"));
    // A reference with two files: the RETSUSS copies take the first file in each job.
    sql(QStringLiteral(
        "INSERT INTO TA_REPORTES (NOMBRE, Archivo, Archivo2) VALUES ('RETSUSS', 'retsuss.RPT', 'retsuss2.RPT')"));
    // Two copies on the window with no printer for OPG X, so the RETSUSS case prints twice.
    sql(QStringLiteral("INSERT INTO TA_CONFIG_IMP_CPTE (TC, LETRA, USUARIO, impresora, CantCopias, DestinoDefault) "
                       "VALUES ('OPG', 'X', NULL, '', '2', 'Pantalla')"));
    const QStringList compras{QStringLiteral("RP_CPTESER"), QStringLiteral("RP_CpteObs")};
    const struct {
        const char *nombre;
        const char *tc, *clave, *modo;
        QStringList archivos, subinformes;
    } casos[] = {
        {"NCCP en copias", "NCCP", "NCCP", "", {"CpteCompras.RPT"}, compras},
        {"NCCP con archivo nombrado", "NCCP", "NCCP", "nombrado.RPT", {"nombrado.RPT"}, {}},
        {"NCC con archivo nombrado", "NCC", "NCC", "nombrado.RPT", {"nombrado.RPT"}, compras},
        {"RETSUSS en copias: la referencia en cada una", "OPG", "RETSUSS", "", {"retsuss.RPT", "retsuss.RPT"}, {}},
        {"RETSUSS con archivo nombrado", "ZZ", "RETSUSS", "nombrado.RPT", {"nombrado.RPT"}, {}},
        {"RETIVA con archivo nombrado", "ZZ", "RETIVA", "nombrado.RPT", {"RETIVA"}, {}},
    };
    // NCCP takes the purchase sub-reports only in copies, while NCC keeps them even with a named
    // file. With a named file, RETIVA's job carries just "RETIVA" as its report.
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        m_motor.jobs.clear();
        ParametrosImpresion p = parametros(c.tc, "000500000107X", platform::printdest::Window);
        p.claveReporte = QString::fromLatin1(c.clave);
        p.modo = QString::fromLatin1(c.modo);
        ImprimirComprobante(p);
        QStringList archivos;
        for (const platform::PrintJob &j : m_motor.jobs) {
            // Backslashes are turned into slashes before taking the file name, because report
            // references may use either separator.
            archivos << QFileInfo(QString(j.reportFile).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
            EXPECT_EQ(j.subReports, c.subinformes);
        }
        EXPECT_EQ(archivos, c.archivos);
    }
    // No case may show a box.
    EXPECT_EQ(m_cajas.count(), 0);
}

TEST_F(ImpresionComprobante, MediosDePagoDeTodosLosRecibos)
{
    // A second receipt settles the same invoice: cash again with another
    // account, a cheque with a null amount, another medium.
    sql(QStringLiteral(
        "INSERT INTO MV_APLICACION (tc, Sucursal, Numero, Letra, sucursal_origen, numero_origen, letra_origen) "
        "VALUES ('CBCT', '0006', '00000302', 'X', '0006', '00000201', 'A')"));
    sql(QStringLiteral("INSERT INTO MA_CUENTAS (Codigo, Descripcion, TipoCuenta, MEDIODEPAGO) VALUES ('1.1.1.91', "
                       "'CAJA CHICA', 'A', 'EF'), "
                       "('1.1.1.92', NULL, 'A', 'CH'), ('1.1.1.93', 'RETENCIONES', 'A', 'RI')"));
    // Amounts are debit minus credit per medium: cash gets 100 − 30 = 70 on top of 40000, giving
    // 40070. The cheque line nets 0 and its account has no description, so the cheque stays 0 and
    // empty. The RI line adds 50 to the other media, with its account's description.
    sql(QStringLiteral(
        "INSERT INTO MV_ASIENTOS (NROASIENTO, FECHA, RENGLON, CUENTA, DEBE, HABER, TC, SUCURSAL, NUMERO, LETRA) VALUES "
        "(1203, '2024-12-20', 1, '1.1.1.91', 100, 0, 'CBCT', '0006', '00000302', 'X'), "
        "(1203, '2024-12-20', 2, '1.1.1.91', 0, 30, 'CBCT', '0006', '00000302', 'X'), "
        "(1203, '2024-12-20', 3, '1.1.1.92', 0, 0, 'CBCT', '0006', '00000302', 'X'), "
        "(1203, '2024-12-20', 4, '1.1.1.93', 50, 0, 'CBCT', '0006', '00000302', 'X')"));
    const MediosDePago m = ObtieneMediosDePagoComprobante(QStringLiteral("FC"), QStringLiteral("000600000201A"));
    EXPECT_DOUBLE_EQ(m.importeEfectivo, 40070);
    EXPECT_EQ(m.descEfectivo, QStringLiteral("EFECTIVO")); // CAJA, then CAJA CHICA
    EXPECT_DOUBLE_EQ(m.importeTarjeta, 18746);
    EXPECT_EQ(m.descTarjeta, QStringLiteral("TARJETAS DE CREDITO A COBRAR"));
    EXPECT_DOUBLE_EQ(m.importeCheque, 0);
    EXPECT_EQ(m.descCheque, QString());
    EXPECT_DOUBLE_EQ(m.importeOtros, 50);
    EXPECT_EQ(m.descOtros, QStringLiteral("RETENCIONES"));
    // An invoice no receipt settled.
    const MediosDePago n = ObtieneMediosDePagoComprobante(QStringLiteral("FC"), QStringLiteral("000600000202B"));
    // An invoice with no applied receipt gives zero amounts and empty descriptions.
    EXPECT_DOUBLE_EQ(n.importeEfectivo + n.importeTarjeta + n.importeCheque + n.importeOtros, 0);
    EXPECT_TRUE((n.descEfectivo + n.descTarjeta + n.descCheque + n.descOtros).isEmpty());
}

TEST_F(ImpresionComprobante, MediosDePagoSinLasLineasConfidenciales)
{
    // A user who is not an administrator reads the receipts' journal lines through the confidential views.
    sql(QStringLiteral("UPDATE MV_ASIENTOS SET CONFIDENCIAL = 1 WHERE TC = 'CBCT' AND NUMERO = '00000301' "
                       "AND CUENTA = '1.1.1.05'"));
    DB_Dll::Main().gEsAdmin = false;
    // Kept alive for the rest of the test so that the query below runs under it.
    impresiontest::Confidencialidad confidencialidad;
    const MediosDePago m = ObtieneMediosDePagoComprobante(QStringLiteral("FC"), QStringLiteral("000600000201A"));
    EXPECT_DOUBLE_EQ(m.importeEfectivo, 40000);
    // The hidden line is the card line: the card amount drops from 18746 to 0 and its description
    // goes empty.
    EXPECT_DOUBLE_EQ(m.importeTarjeta, 0);
    EXPECT_EQ(m.descTarjeta, QString());
}

TEST_F(ImpresionComprobante, ContactosPorLaMarcaDeCadaTipo)
{
    // Contacts 90001 to 90007 cover each combination of marks, an empty email (never listed) and a
    // NULL purchase-order mark (treated as unmarked).
    sql(QStringLiteral(
        "INSERT INTO MA_CONTACTOS (IdContacto, Email, CuentaRel, MAILPGCB, MAILOT, MAILOC) VALUES "
        "(90001, 'pagos@herrera.com', 'C00049', 1, 0, 0), (90002, 'taller@herrera.com', 'C00049', 0, 1, 0), "
        "(90003, 'compras@herrera.com', 'C00049', 0, 0, 1), (90004, '', 'C00049', 1, 1, 1), "
        "(90005, 'todo@herrera.com', 'C00049', 1, 1, NULL), (90006, 'oc@herrera.com', 'C00049', 1, 0, 1), "
        "(90007, 'nadie@herrera.com', 'C00049', 0, 0, 0)"));
    // Only contacts marked for documents (MAILPGCB) take part; a work order or
    // a purchase order needs its own mark too. A contact with no mark never
    // gets the invoice.
    EXPECT_EQ(ObtieneMailsContactos(QStringLiteral("OPG"), QStringLiteral("C00049")),
              QStringLiteral("pagos@herrera.com;todo@herrera.com;oc@herrera.com"));
    // The type is matched without regard to case, and a work order needs MAILOT on top of
    // MAILPGCB.
    EXPECT_EQ(ObtieneMailsContactos(QStringLiteral("ot"), QStringLiteral("C00049")),
              QStringLiteral("todo@herrera.com"));
    EXPECT_EQ(ObtieneMailsContactos(QStringLiteral("OC"), QStringLiteral("C00049")), QStringLiteral("oc@herrera.com"));
    // A type with no mark of its own lists every MAILPGCB contact, joined with ";" in row order.
    EXPECT_EQ(ObtieneMailsContactos(QStringLiteral("FC"), QStringLiteral("C00049")),
              QStringLiteral("pagos@herrera.com;todo@herrera.com;oc@herrera.com"));
    sql(QStringLiteral("DELETE FROM MA_CUENTASADIC WHERE Codigo = 'C00001'"));
    sql(QStringLiteral("INSERT INTO MA_CUENTASADIC (Codigo, mail) VALUES ('C00001', 'vega@restaurante.com')"));
    // With no contact for the account, the mail in MA_CUENTASADIC is used, and an account with
    // neither gives empty text.
    EXPECT_EQ(ObtieneMailsContactos(QStringLiteral("FC"), QStringLiteral("C00001")),
              QStringLiteral("vega@restaurante.com"));
    EXPECT_EQ(ObtieneMailsContactos(QStringLiteral("FC"), QStringLiteral("C00004")), QString());
}

TEST_F(ImpresionComprobante, SeleccionOrdenYReportePorFamilia)
{
    const QString est = kEstacion;
    // Creates the OT report files so that the OT and OT2 references resolve to them.
    for (const char *f : {"RPTS_CORVAXIS/OT-X.RPT", "RPTS_CORVAXIS/OT-X2.rpt"})
        crearArchivo(QString::fromLatin1(f));
    // An earlier selection is joined with " AND " for FC and replaced for most other types. OT
    // with no id selects by type only, and OP orders by its supplies. A retention key picks the
    // key's report. PG with no retention selects the station's auxiliary rows. T3 with no id keeps
    // the caller's text, and purchases use C_MV_CPTE. A type with no family keeps the caller's
    // selection and uses the type as its reference.
    const struct {
        const char *nombre;
        const char *tc, *clave, *seleccionPrevia;
        bool sinId;
        QString seleccion;
        QString orden0;
        QString referencia; // file name of the report reference
    } casos[] = {
        {"factura con seleccion previa", "FC", "FC", "{V_MV_CPTE.FECHA} > Date(2024,1,1)", false,
         "{V_MV_CPTE.FECHA} > Date(2024,1,1) AND  {V_MV_CPTE.TC} = 'FC' AND {V_MV_CPTE.IDCOMPROBANTE} = "
         "'000500000107X' AND "
         "{V_MV_CPTE.IDCOMPLEMENTO} = 0 AND {Aux_MV_CPte.USUARIO} = '"
             + est + "'",
         "previo", "FC-X.rpt"},
        {"sin id solo el tipo", "OT", "OT", "", true, " {V_MV_CPTE.TC} = 'OT'", "previo", "OT-X.RPT"},
        {"variante OT2", "OT", "OT2", "", true, " {V_MV_CPTE.TC} = 'OT'", "previo", "OT-X2.rpt"},
        {"OP ordena por insumos", "OP", "OP", "", false,
         " {V_MV_CPTE.TC} = 'OP' AND {V_MV_CPTE.IDCOMPROBANTE} = '000500000107X' ", "+{V_Mv_CpteInsumos.Id}",
         "OP-X.rpt"},
        {"OPG con retencion: el reporte de la clave", "OPG", "RETIGAN", "x", false,
         "{V_MV_CPTE.TC} = 'OPG' AND  {V_MV_CPTE.IDCOMPROBANTE} = '000500000107X'", "previo", "RETIGAN.RPT"},
        {"PG con retencion: el reporte de la clave", "PG", "RETIGAN", "x", true, "{V_MV_CPTE.TC} = 'PG'", "previo",
         "RETIGAN.RPT"},
        {"PG sin retencion: filas de la estacion", "PG", "PG", "x", true,
         "{AUX_MV_CPTE.TC} = 'PG' AND {AUX_MV_CPTE.USUARIO} = '" + est + "'", "previo", "LiqOPG.RPT"},
        {"T3 con id", "T3", "T3", "x", false,
         "({v_mv_cpte.tc} = 'OT') and ({V_MV_CPTE.IDCOMPROBANTE} = '000500000107X' )", "previo", "RP_MV_3ros.rpt"},
        {"T3 sin id deja la del llamador", "T3", "T3", "x", true, "x", "previo", "RP_MV_3ros.rpt"},
        {"CB redimensiona el orden", "CB", "CB", "", false,
         " {AUX_MV_CPTE.TC} = 'CB' AND  {AUX_MV_CPTE.IDCOMPROBANTE} = '000500000107X' AND {AUX_MV_CPTE.IDCOMPLEMENTO} "
         "= 0 AND  "
         "{AUX_MV_CPTE.USUARIO} = '"
             + est + "'",
         "", "CB-X.RPT"},
        {"CB con su preparacion", "CB", "CB", "", false,
         " {AUX_MV_CPTE.TC} = 'CB' AND  {AUX_MV_CPTE.IDCOMPROBANTE} = '000500000107X' AND {AUX_MV_CPTE.IDCOMPLEMENTO} "
         "= 0 AND  {AUX_MV_CPTE.USUARIO} = '"
             + est + "' AND {AUX_MV_CPTE.Preparacion} = 4311744513",
         "", "CB-X.RPT"},
        {"factura con su preparacion", "FC", "FC", "", false,
         " {V_MV_CPTE.TC} = 'FC' AND {V_MV_CPTE.IDCOMPROBANTE} = '000500000107X' AND {V_MV_CPTE.IDCOMPLEMENTO} = 0 "
         "AND {Aux_MV_CPte.USUARIO} = '"
             + est + "' AND {AUX_MV_CPTE.Preparacion} = 4311744513",
         "previo", "FC-X.rpt"},
        {"compras", "FCC", "FCC", "", false, "{C_MV_CPTE.IDCOMPROBANTE} = '000500000107X' AND {C_MV_CPTE.TC} = 'FCC'",
         "previo", "CpteCompras.RPT"},
        {"tipo sin familia", "ZZ", "ZZ", "propia", false, "propia", "previo", "ZZ"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        ParametrosImpresion p = parametros(c.tc, "000500000107X");
        p.claveReporte = QString::fromLatin1(c.clave);
        p.seleccion = QString::fromLatin1(c.seleccionPrevia);
        p.sinIdComprobante = c.sinId;
        p.orden = QStringList{QStringLiteral("previo"), QStringLiteral("segundo")};
        // Only the two "su preparacion" cases pass a preparation.
        if (QString::fromLatin1(c.nombre).endsWith(QLatin1String("su preparacion")))
            p.preparacion = (qint64(257) << 24) | 1; // 4311744513
        const EleccionReporte e = SeleccionPorTipo(p, false, QString());
        EXPECT_EQ(p.seleccion, c.seleccion);
        EXPECT_EQ(p.orden.value(0), c.orden0);
        // CB cuts the order to one entry and empties it, while every other type keeps both
        // entries.
        EXPECT_EQ(p.orden.size(), QString::fromLatin1(c.tc) == QLatin1String("CB") ? 1 : 2);
        // Separators are normalized before taking the reference's file name.
        EXPECT_EQ(QFileInfo(QString(e.referencia).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName(),
                  c.referencia);
    }
}
