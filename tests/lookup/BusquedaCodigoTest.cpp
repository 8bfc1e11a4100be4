// The lookup control on the demo database: set-up, search, selection,
// calendar mode and direct add.
#include "BusquedaCodigo.h"
#include "DB_Dll.h"
#include "DbProvider.h"
#include "FixtureDb.h"
#include "LineEditLimit.h"
#include "ProgramFolder.h"
#include "SqliteUpgrade.h"
#include "TextCodec1252.h"
#include "LookupTestSupport.h"
#include "ModGlobal.h"
#include "MsgBox.h"

#include <QApplication>
#include <QClipboard>
#include <QCollator>
#include <QLocale>
#include <QCalendarWidget>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>

using namespace lookup;
using lookuptest::Entorno;

namespace {

// Counts the control's hand-backs.
struct Espia {
    // Number of times CodigoSeleccionado has fired since this spy was built. The tests read it
    // before and after an action to tell whether the control handed a code back.
    int n = 0;
    explicit Espia(BusquedaCodigo *b)
    {
        // The lambda captures this, so the spy must stay where it was built for as long as the
        // control can emit. Each test keeps it as a local that outlives its checks.
        QObject::connect(b, &BusquedaCodigo::CodigoSeleccionado, [this] { ++n; });
    }
    int count() const { return n; }
};

// Fixture holding the demo environment and one lookup control wired to that environment's
// connection string. Each test builds its own, so database changes made by one test do not reach
// another.
struct Control {
    Entorno entorno;
    BusquedaCodigo b;
    // Only the string is set here. Whether a connection opens, and when, is left to the control's
    // own calls such as BusquedaDisponible.
    Control() { b.setgConnString(Entorno::cadena()); }
    // Sets the control up for a table name and returns the control's answer. The caller's string
    // is left untouched.
    bool preparar(const QString &tabla)
    {
        // BusquedaDisponible takes its argument by non-const reference and may rewrite it:
        // SetupByTableName expects "V_TA_Cpte" to come back as "VT_TA_Cpte". Hence the local copy.
        QString t = tabla;
        return b.BusquedaDisponible(t);
    }
    // setText is the same path the host uses, so the control reacts exactly as it would to a text
    // handed over from outside.
    void escribir(const QString &texto) { b.TxtBusqueda()->setText(texto); }
    // Code of each list line, top to bottom, as the control itself extracts it from the line.
    QStringList codigos() const
    {
        QStringList r;
        for (int i = 0; i < b.LstBusqueda()->count(); ++i)
            r << b.codigoDeLinea(i);
        return r;
    }
    // Builds a single key event and delivers it straight to the widget with sendEvent, so the
    // handler runs before this returns and the test can check the result on the next line.
    void tecla(QWidget *w, int key, QEvent::Type tipo = QEvent::KeyPress)
    {
        // Only printable ASCII key values carry text. Digits and letters such as '0' or 'x' become
        // their character. Qt::Key_Return, Key_Down and the other named keys lie far above 0x80
        // and go with empty text, as a real keyboard sends them.
        const QString texto = key < 0x80 && QChar(key).isPrint() ? QString(QChar(key)) : QString();
        QKeyEvent ev(tipo, key, Qt::NoModifier, texto);
        QApplication::sendEvent(w, &ev);
    }
};

} // namespace

// Each row names a lookup, then gives the expected return value, table, description field, code
// field, extra filter and the name as BusquedaDisponible leaves it.
TEST(BusquedaCodigo, SetupByTableName)
{
    struct Fila {
        const char *nombre;
        bool respuesta;
        const char *tabla;
        const char *desc;
        const char *codigo;
        const char *filtro;
        const char *nombreDevuelto;
    };
    // "FIS_TA_COMPROBANTES_1" and "TC" both resolve to TA_COMPROBANTES. "V_TA_Cpte" keeps its
    // table but has its name rewritten to "VT_TA_Cpte". The last row, "XYZ", is refused, and its
    // expected fields are simply those the "SERIE" row left behind.
    const Fila filas[] = {
        {"vt_clientes", true, "vt_clientes", "Razon_Social", "Codigo", "and Dada_De_Baja = 0", "vt_clientes"},
        {"V_TA_Rubros", true, "V_TA_Rubros", "DESCRIPCION", "IDRubro", "", "V_TA_Rubros"},
        {"v_ta_rubros", true, "v_ta_rubros", "DESCRIPCION", "IDrubro", "", "v_ta_rubros"},
        {"V_TA_Cajas", true, "V_TA_Cajas", "DESCRIPCION", "IDCajas", "", "V_TA_Cajas"},
        {"V_TA_CPRA_VTA", true, "V_TA_CPRA_VTA", "DESCRIPCION", "IDCOND_CPRA_VTA", "", "V_TA_CPRA_VTA"},
        {"P_TA_Areas", true, "P_TA_Areas", "Descripcion", "IDAreas", "", "P_TA_Areas"},
        {"P_TA_Grupos", true, "P_TA_Grupos", "Descripcion", "IDGrupo", "", "P_TA_Grupos"},
        {"P_TA_Funciones", true, "P_TA_Funciones", "DESCRIPCION", "IDFunciones", "", "P_TA_Funciones"},
        {"TA_TipoArticulo", true, "TA_TipoArticulo", "DESCRIPCION", "IDTIPO", "", "TA_TipoArticulo"},
        {"FIS_TA_COMPROBANTES_1", true, "TA_COMPROBANTES", "DESCRIPCION", "CODIGO", "", "TA_COMPROBANTES"},
        {"TC", true, "TA_COMPROBANTES", "DESCRIPCION", "CODIGO", "", "TA_COMPROBANTES"},
        {"V_TA_Cpte", true, "V_TA_Cpte", "Descripcion", "Codigo", "", "VT_TA_Cpte"},
        {"MA_CLIENTES", true, "MA_CLIENTES", "Razon_Social", "Codigo", "", "MA_CLIENTES"},
        {"MA_CUENTAS/SOLOIMPUTABLES", true, "MA_CUENTAS", "Descripcion", "Codigo",
         " and (TIPOVISTA IS NULL OR TIPOVISTA = '') AND (MEDIODEPAGO IS NULL OR MEDIODEPAGO = '' OR MEDIODEPAGO = "
         "'RI' "
         "OR MEDIODEPAGO = 'RG' OR MEDIODEPAGO = 'RB')  AND TITULO = 0 AND Dada_De_Baja = 0 ",
         "MA_CUENTAS/SOLOIMPUTABLES"},
        {"MA_CUENTAS_CAJAYBANCO", true, "MA_CUENTAS", "Descripcion", "Codigo",
         "and (MEDIODEPAGO='' or MEDIODEPAGO IS NULL) and titulo = 0 AND CAJAYBANCO = 1", "MA_CUENTAS_CAJAYBANCO"},
        {"V_TA_FAMILIAS", true, "V_TA_FAMILIAS", "DESCRIPCION", "IDFAMILIA", "", "V_TA_FAMILIAS"},
        {"V_MA_ARTICULOS", true, "V_MA_ARTICULOS", "DESCRIPCION", "IDARTICULO", "and SUSPENDIDO = 0", "V_MA_ARTICULOS"},
        {"MA_CONTACTOS", true, "MA_CONTACTOS", "Nombre_y_Apellido", "IdContacto", "", "MA_CONTACTOS"},
        {"SERIE", true, "VT_MP_PAGOS", "Descripcion", "CodigoOpcional", "", "SERIE"},
        {"XYZ", false, "XYZ", "Descripcion", "CodigoOpcional", "", "XYZ"}, // fields of the previous set-up stay
    };
    // One control serves every row in turn, so each row also checks that a new set-up replaces the
    // previous table's fields.
    Control c;
    ASSERT_TRUE(c.entorno.listo);
    for (const Fila &f : filas) {
        QString nombre = QString::fromLatin1(f.nombre);
        // campo(2) is the description column and campo(0) the code column, matching the order of
        // the desc and codigo members of the row.
        EXPECT_EQ(c.b.BusquedaDisponible(nombre), f.respuesta) << f.nombre;
        EXPECT_EQ(c.b.Tabla(), QString::fromLatin1(f.tabla)) << f.nombre;
        EXPECT_EQ(c.b.campo(2), QString::fromLatin1(f.desc)) << f.nombre;
        EXPECT_EQ(c.b.campo(0), QString::fromLatin1(f.codigo)) << f.nombre;
        EXPECT_EQ(c.b.Filtro(), QString::fromLatin1(f.filtro)) << f.nombre;
        EXPECT_EQ(nombre, QString::fromLatin1(f.nombreDevuelto)) << f.nombre;
    }
    // After twenty set-ups, the refused one included, the connection is still marked open, and the
    // search box keeps its 50-character limit.
    EXPECT_TRUE(c.b.Conectado());
    EXPECT_EQ(platform::lengthLimit(c.b.TxtBusqueda()), 50);
}

// Each row pairs a table with text to type and a code that must appear among the listed lines. The
// rows cover description prefixes, words in another case, text in the middle, codes, and accented
// text.
TEST(BusquedaCodigo, SearchesEachTable)
{
    struct Fila {
        const char *nombre;
        const char *tabla;
        const char *texto;
        const char *codigoEsperado;
    };
    const Fila filas[] = {
        {"article description prefix", "V_MA_ARTICULOS", "PAN LACTAL", "100001"},
        {"article words in order, other case", "V_MA_ARTICULOS", "lactal 250", "100001"},
        {"contained text", "V_MA_ARTICULOS", "ACTAL DEL", "100001"},
        {"article code", "V_MA_ARTICULOS", "100002", "100002"},
        {"accented text in another case", "VT_CLIENTES", "nuñez", "C00002"},
        {"customer code", "vt_clientes", "c00003", "C00003"},
        {"heading", "V_TA_Rubros", "almac", "1"},
        {"salesman", "V_TA_VENDEDORES", "perez", "2"},
        {"business unit", "V_TA_UNIDADNEGOCIO", "rosario", "2"},
    };
    Control c;
    ASSERT_TRUE(c.entorno.listo);
    for (const Fila &f : filas) {
        // Table names are passed in mixed case ("VT_CLIENTES", "vt_clientes"). Both must set up
        // successfully.
        ASSERT_TRUE(c.preparar(QString::fromLatin1(f.tabla))) << f.nombre;
        // The box is cleared before each row so the previous row's text does not carry over into
        // the new search.
        c.escribir(QString());
        c.escribir(QString::fromUtf8(f.texto));
        EXPECT_TRUE(c.codigos().contains(QString::fromLatin1(f.codigoEsperado)))
            << f.nombre << " " << c.codigos().join(',').toStdString();
        // Buscar is expected to be empty after a typed search, while TextoIngresado holds exactly
        // what was typed, accents included.
        EXPECT_TRUE(c.b.Buscar.isEmpty()) << f.nombre;
        EXPECT_EQ(c.b.TextoIngresado, QString::fromUtf8(f.texto)) << f.nombre;
    }
}

// A list line is the description, then 50 blanks, then the code. Selecting the line must hand back
// the whole code, even when it is longer than 15 characters.
TEST(BusquedaCodigo, LineIsDescriptionBlanksAndWholeCode)
{
    Control c;
    ASSERT_TRUE(c.entorno.listo);
    // a code longer than 15 characters comes back whole
    c.entorno.ejecutar(QStringLiteral("INSERT INTO TA_RUBROS (IDRubro, DESCRIPCION) VALUES (?, ?)"),
                       {QStringLiteral("RUBRO-DE-VEINTE-XX"), QStringLiteral("ZAPALLO LARGO")});
    // The row is inserted before set-up, and "zapallo" matches only that row, so the list holds
    // exactly one line.
    ASSERT_TRUE(c.preparar(QStringLiteral("V_TA_Rubros")));
    c.escribir(QStringLiteral("zapallo"));
    ASSERT_EQ(c.b.LstBusqueda()->count(), 1);
    // "ZAPALLO LARGO" (13 characters), then 50 spaces, then the 18-character code, for 81
    // characters in all.
    EXPECT_EQ(c.b.LstBusqueda()->item(0)->text(),
              QStringLiteral("ZAPALLO LARGO") + QString(50, QLatin1Char(' ')) + QStringLiteral("RUBRO-DE-VEINTE-XX"));
    Espia spy(&c.b);
    // Enter in the list with row 0 current is the path that hands back the line's code. The spy is
    // attached just before it, so its count starts at zero.
    c.b.LstBusqueda()->setCurrentRow(0);
    c.tecla(c.b.LstBusqueda(), Qt::Key_Return);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(c.b.Codigo, QStringLiteral("RUBRO-DE-VEINTE-XX"));
}

// Checks the text of the SQL statement and the values bound to it, then the 100-row cap and the
// no-query rule for an empty box.
TEST(BusquedaCodigo, StatementBindsTypedTextAndLimitsRows)
{
    Control c;
    ASSERT_TRUE(c.entorno.listo);
    ASSERT_TRUE(c.preparar(QStringLiteral("VT_CLIENTES")));
    c.escribir(QStringLiteral("juan perez"));
    // The typed text never appears in the statement. Description and code are both matched with
    // bound "like ?" parameters, the table filter is appended, and ordering uses a case- and
    // accent-insensitive Spanish collation.
    EXPECT_EQ(c.b.ultimaSentencia(),
              QStringLiteral(
                  "select top 100 Razon_Social,Codigo from VT_CLIENTES where (Razon_Social like ? or Codigo like ? )  "
                  "and Dada_De_Baja = 0 order by Razon_Social COLLATE Modern_Spanish_CI_AI"));
    // "juan perez" becomes "%juan%perez%": the space between words turns into a wildcard and the
    // pattern is wrapped in wildcards. That is why words typed in order match across other text.
    // The same pattern is bound once for the description and once for the code.
    EXPECT_EQ(c.b.ultimosValores(), (QVariantList{QStringLiteral("%juan%perez%"), QStringLiteral("%juan%perez%")}));
    // "X" matches far more articles than 100, so a list of exactly 100 lines shows that the "top
    // 100" cap is applied.
    ASSERT_TRUE(c.preparar(QStringLiteral("V_MA_ARTICULOS")));
    c.escribir(QStringLiteral("X"));
    EXPECT_EQ(c.b.LstBusqueda()->count(), 100);
    c.escribir(QString()); // emptying the box runs no query
    EXPECT_EQ(c.b.LstBusqueda()->count(), 0);
    EXPECT_TRUE(c.b.ultimaSentencia().isEmpty());
    EXPECT_TRUE(c.b.Buscar.isEmpty());
}

// The search box keeps whole characters: 49 letters and an emoji in the
// 50-character box keep the 49 letters (the emoji does not fit whole), typed,
// pasted or handed by the host, and the search goes out with exactly what the
// box shows. A text holding half a character (as a broken paste could) is
// not searched as "?": the list's place says why.
TEST(BusquedaCodigo, LaCajaGuardaCaracteresEnterosYBuscaLoQueMuestra)
{
    // Runs the same 51-character input down three paths (a key event, a clipboard paste, a setText
    // from the host) and expects the same box text and the same search from each.
    Control c;
    ASSERT_TRUE(c.entorno.listo);
    ASSERT_TRUE(c.preparar(QStringLiteral("VT_CLIENTES")));
    // The control is shown so the warning label's hidden state means something, and so the line
    // edit handles keys and pastes as it would on screen.
    c.b.show();
    QLineEdit *t = c.b.TxtBusqueda();
    // 49 letters plus an emoji of two UTF-16 units make 51 units, one over the 50-character limit.
    // The whole emoji must be dropped, not just its second half.
    const QString letras(49, QLatin1Char('A'));
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    const struct {
        const char *nombre;
        std::function<void()> poner;
    } caminos[] = {
        {"typed",
         [&] {
             // The box holds the 49 letters and the caret is moved to the end. The key event then
             // carries the emoji as its text, as a keyboard or input method would deliver it.
             t->setText(letras);
             t->end(false);
             QKeyEvent ev(QEvent::KeyPress, 0, Qt::NoModifier, emoji);
             QApplication::sendEvent(t, &ev);
         }},
        {"pasted",
         [&] {
             // The box is emptied first so the paste starts from nothing and the 51-unit clipboard
             // text meets the limit on its own.
             t->clear();
             QApplication::clipboard()->setText(letras + emoji);
             t->paste();
         }},
        {"set", [&] { t->setText(letras + emoji); }},
    };
    // Every path reruns the search, so ultimosValores reflects the latest text rather than a value
    // left by an earlier path.
    for (const auto &camino : caminos) {
        SCOPED_TRACE(camino.nombre);
        camino.poner();
        EXPECT_EQ(t->text(), letras);
        ASSERT_FALSE(c.b.ultimosValores().isEmpty());
        // patronBuscado turns box text into the bound pattern. Comparing against it ties the
        // search to exactly what the box shows after trimming.
        EXPECT_EQ(c.b.ultimosValores().first(), BusquedaCodigo::patronBuscado(t->text()));
        EXPECT_TRUE(c.b.AvisoBusqueda()->isHidden());
    }
    // an emoji that fits is kept and searched whole
    t->setText(QString(48, QLatin1Char('A')) + emoji);
    // 48 letters and the two-unit emoji make exactly 50 units, so the emoji is kept whole and
    // searched.
    EXPECT_EQ(t->text(), QString(48, QLatin1Char('A')) + emoji);
    EXPECT_EQ(c.b.ultimosValores().value(0), BusquedaCodigo::patronBuscado(t->text()));

    // half a character: told, nothing searched
    t->setText(QStringLiteral("PEREZ ") + emoji.at(0));
    // A lone high surrogate is half a character. No statement is built, the list is emptied, and
    // the warning label says why.
    EXPECT_TRUE(c.b.ultimaSentencia().isEmpty());
    EXPECT_EQ(c.b.LstBusqueda()->count(), 0);
    ASSERT_FALSE(c.b.AvisoBusqueda()->isHidden());
    EXPECT_EQ(
        c.b.AvisoBusqueda()->text(),
        QStringLiteral("No se pudo buscar: el texto tiene un carácter incompleto. Bórrelo y escríbalo de nuevo."));
    // corrected, it searches again
    t->setText(QStringLiteral("PEREZ"));
    // Valid text hides the warning again and a statement is built once more.
    EXPECT_TRUE(c.b.AvisoBusqueda()->isHidden());
    EXPECT_FALSE(c.b.ultimaSentencia().isEmpty());
}

// Lists come in Spanish order (accents and case ignored, "ñ" after "n"),
// so accented names are among the 100 rows shown. The order is checked
// against Qt's own Spanish (Argentina) sort, independent of the provider.
TEST(BusquedaCodigo, ListsInSpanishOrderWithAccentedNamesFirst)
{
    // Inserts accented, mixed-case and "ñ" names, plus 150 plain "ARCO" rows, then checks both the
    // relative order of chosen names and that the whole shown list is in Spanish collation order.
    Control c;
    ASSERT_TRUE(c.entorno.listo);
    const QStringList nombres{QStringLiteral("ÁLVAREZ HERMANOS S.A."), QStringLiteral("JOSÉ PÉREZ"),
                              QStringLiteral("JOSE PEREZ E HIJOS"),    QStringLiteral("PEÑA, JOSÉ"),
                              QStringLiteral("PEREZ, JUAN"),           QStringLiteral("ÑANDÚ SRL"),
                              QStringLiteral("NUÑEZ Y CIA"),           QStringLiteral("ÓPTICA AZUL"),
                              QStringLiteral("aaron, pedro")};
    // The codes ZZ0 to ZZ8 keep these rows apart from the demo data. The description repeats the
    // name.
    for (int i = 0; i < nombres.size(); ++i)
        ASSERT_TRUE(c.entorno.ejecutar(
            QStringLiteral("INSERT INTO MA_CUENTAS (Codigo, Razon_Social, Descripcion, Dada_De_Baja, TipoCuenta) "
                           "VALUES (?, ?, ?, 0, 'C')"),
            {QStringLiteral("ZZ%1").arg(i), nombres[i], nombres[i]}));
    // fill the customers with plain names after "A" so the 100-row limit bites
    for (int i = 0; i < 150; ++i)
        ASSERT_TRUE(c.entorno.ejecutar(
            QStringLiteral("INSERT INTO MA_CUENTAS (Codigo, Razon_Social, Descripcion, Dada_De_Baja, TipoCuenta) "
                           "VALUES (?, ?, ?, 0, 'C')"),
            {QStringLiteral("YY%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("ARCO %1").arg(i),
             QStringLiteral("ARCO")}));
    // Qt's Spanish (Argentina) collator, with case ignored, serves as the reference order for
    // comparing the provider's sort.
    QCollator espanol(QLocale(QLocale::Spanish, QLocale::Argentina));
    espanol.setCaseSensitivity(Qt::CaseInsensitive);
    struct Caso {
        const char *tecleado;
        QStringList enOrden; // among the rows shown, in this order
    };
    // Each case lists names that must appear in this order among the shown rows, though not next
    // to one another. With "a", "aaron, pedro" and "ÁLVAREZ HERMANOS S.A." must come before "ARCO
    // 0". That only holds if the accented Á sorts as A, and since the 150 ARCO rows fill the
    // 100-row cap, the ÁLVAREZ row would drop out otherwise.
    const Caso casos[] = {
        {"a", {QStringLiteral("aaron, pedro"), QStringLiteral("ÁLVAREZ HERMANOS S.A."), QStringLiteral("ARCO 0")}},
        {"jose", {QStringLiteral("JOSÉ PÉREZ"), QStringLiteral("JOSE PEREZ E HIJOS"), QStringLiteral("PEÑA, JOSÉ")}},
        {"pe",
         {QStringLiteral("aaron, pedro"), QStringLiteral("JOSÉ PÉREZ"), QStringLiteral("JOSE PEREZ E HIJOS"),
          QStringLiteral("PEÑA, JOSÉ"), QStringLiteral("PEREZ, JUAN")}},
        {"ñ", {QStringLiteral("NUÑEZ Y CIA"), QStringLiteral("ÑANDÚ SRL"), QStringLiteral("PEÑA, JOSÉ")}},
        {"op", {QStringLiteral("ÓPTICA AZUL")}},
        {"arco 1", {QStringLiteral("ARCO 1"), QStringLiteral("ARCO 10"), QStringLiteral("ARCO 100")}},
    };
    ASSERT_TRUE(c.preparar(QStringLiteral("VT_CLIENTES")));
    // Emptying the box before each case ensures the new text starts a fresh search rather than
    // continuing the previous one.
    for (const Caso &caso : casos) {
        c.escribir(QString());
        c.escribir(QString::fromUtf8(caso.tecleado));
        // The description of each line is read from item data role UserRole + 1 and trimmed, so
        // padding does not affect the collator comparison.
        QStringList filas;
        for (int i = 0; i < c.b.LstBusqueda()->count(); ++i)
            filas << c.b.LstBusqueda()->item(i)->data(Qt::UserRole + 1).toString().trimmed();
        EXPECT_LE(filas.size(), 100) << caso.tecleado;
        // Each expected name must sit at a higher index than the one before. A missing name has
        // index -1 and fails the check unless it comes first.
        int antes = -1;
        for (const QString &nombre : caso.enOrden) {
            const int en = int(filas.indexOf(nombre));
            EXPECT_GT(en, antes) << caso.tecleado << ": " << nombre.toStdString() << " in "
                                 << filas.join(QStringLiteral(" | ")).toStdString();
            antes = en;
        }
        // A stable sort with the collator leaves an already correctly ordered list unchanged, so
        // equality with the copy proves the provider's order agrees with Qt's Spanish order.
        QStringList ordenadas = filas;
        std::stable_sort(ordenadas.begin(), ordenadas.end(),
                         [&](const QString &x, const QString &y) { return espanol.compare(x, y) < 0; });
        EXPECT_EQ(filas, ordenadas) << caso.tecleado;
    }
}

// Accents written as separate marks (a letter and a combining accent), typed
// or stored, search as the composed letter: "n" and a combining tilde is "ñ",
// never "n"; other marks are ignored as accents are. The rows come in
// Spanish order all the same.
TEST(BusquedaCodigo, CombiningAccentsSearchAsTheComposedLetter)
{
    // The stored names include one with a precomposed Ñ and one with N followed by a combining
    // tilde (U+0303), and likewise É against E with a combining acute (U+0301).
    Control c;
    ASSERT_TRUE(c.entorno.listo);
    const QString tilde(QChar(0x303)), agudo(QChar(0x301));
    const struct {
        const char *codigo;
        QString nombre;
    } filas[] = {
        {"ZP1", QStringLiteral("PIÑA EN ALMÍBAR")},
        {"ZP2", QStringLiteral("PIN") + tilde + QStringLiteral("A COLADA")},
        {"ZP3", QStringLiteral("PINAR DEL SUR")},
        {"ZP4", QStringLiteral("CAFE") + agudo + QStringLiteral(" DEL PUERTO")},
        {"ZP5", QStringLiteral("CAFETERÍA CENTRAL")},
    };
    // The codes ZP1 to ZP5 identify these rows among the customers. The checks keep only codes
    // beginning with "ZP".
    for (const auto &f : filas)
        ASSERT_TRUE(c.entorno.ejecutar(
            QStringLiteral("INSERT INTO MA_CUENTAS (Codigo, Razon_Social, Descripcion, Dada_De_Baja, TipoCuenta) "
                           "VALUES (?, ?, ?, 0, 'C')"),
            {QLatin1String(f.codigo), f.nombre, f.nombre}));
    struct Caso {
        QString tecleado;
        QStringList codigos; // in this order
    };
    // Both spellings of "piña", typed or stored, find ZP1 and ZP2, while "pina" finds only ZP3.
    // The tilde therefore makes a different letter. "café" and "cafe" with a combining acute match
    // like plain "cafe", so the acute is ignored as an accent. "cafe" with the acute also matches
    // "CAFETERÍA", which follows "CAFE DEL PUERTO" in Spanish order.
    const Caso casos[] = {
        {QStringLiteral("piña"), {QStringLiteral("ZP2"), QStringLiteral("ZP1")}},
        {QStringLiteral("pin") + tilde + QStringLiteral("a"), {QStringLiteral("ZP2"), QStringLiteral("ZP1")}},
        {QStringLiteral("PIN") + tilde + QStringLiteral("A EN"), {QStringLiteral("ZP1")}},
        {QStringLiteral("pina"), {QStringLiteral("ZP3")}},
        {QStringLiteral("café del"), {QStringLiteral("ZP4")}},
        {QStringLiteral("cafe") + agudo, {QStringLiteral("ZP4"), QStringLiteral("ZP5")}},
        {QStringLiteral("cafe del"), {QStringLiteral("ZP4")}},
    };
    ASSERT_TRUE(c.preparar(QStringLiteral("VT_CLIENTES")));
    for (const Caso &caso : casos) {
        c.escribir(QString());
        c.escribir(caso.tecleado);
        // Demo customers can also match these texts, so only the inserted ZP rows are compared, in
        // the order the list shows them.
        QStringList nuestros;
        for (const QString &k : c.codigos())
            if (k.trimmed().startsWith(QLatin1String("ZP")))
                nuestros << k.trimmed();
        EXPECT_EQ(nuestros, caso.codigos) << caso.tecleado.toStdString();
    }
}

// The four descriptions differ only in where a literal %, _, quote or doubled dash sits. Only Q0
// contains the typed text exactly.
TEST(BusquedaCodigo, QuotePercentUnderscoreAndDashesAreLiteral)
{
    Control c;
    ASSERT_TRUE(c.entorno.listo);
    const QStringList filas{QStringLiteral("A1%B'C_D--E"), QStringLiteral("A1xB'CxD--E"), QStringLiteral("A1%B'C_D-E"),
                            QStringLiteral("A1%%B'C_D--E")};
    for (int i = 0; i < filas.size(); ++i)
        ASSERT_TRUE(c.entorno.ejecutar(QStringLiteral("INSERT INTO TA_RUBROS (IDRubro, DESCRIPCION) VALUES (?, ?)"),
                                       {QStringLiteral("Q%1").arg(i), filas[i]}));
    ASSERT_TRUE(c.preparar(QStringLiteral("V_TA_Rubros")));
    // The typed text holds a LIKE wildcard, a single-character wildcard, a quote and an SQL
    // comment marker. All must match as plain characters.
    c.escribir(QStringLiteral("1%B'C_D--"));
    EXPECT_EQ(c.codigos(), QStringList{QStringLiteral("Q0")});
    // % and _ are bracketed ([%], [_]) so LIKE reads them literally. The quote and the dashes
    // travel in the bound value and need no escaping.
    EXPECT_EQ(c.b.ultimosValores().value(0).toString(), QStringLiteral("%1[%]B'C[_]D--%"));
    // The table holds 16 rows, the 4 inserted here plus those already in the demo. An unchanged
    // count after the search shows the typed text ran no statement of its own.
    EXPECT_EQ(c.entorno.contar(QStringLiteral("SELECT COUNT(*) FROM TA_RUBROS")), 16); // nothing changed
}

// Walks the ways a selection is made and handed back (Down, Enter in the box, Enter in the list,
// the accept button, Esc and the clear button) and counts hand-backs along the way.
TEST(BusquedaCodigo, SelectionAndHandBack)
{
    Control c;
    ASSERT_TRUE(c.entorno.listo);
    // On the demo rubros, "BEB" matches only the row with code 2, whose description is BEBIDAS.
    ASSERT_TRUE(c.preparar(QStringLiteral("V_TA_Rubros")));
    Espia spy(&c.b);
    c.escribir(QStringLiteral("BEB"));
    ASSERT_EQ(c.codigos(), QStringList{QStringLiteral("2")});
    const QString sentencia = c.b.ultimaSentencia();
    // Down arrow selects the first line: its description goes into the box without a search
    c.tecla(c.b.TxtBusqueda(), Qt::Key_Down);
    // The list still has its one line after Down, so putting the description into the box started
    // no new search.
    EXPECT_EQ(c.b.TxtBusqueda()->text(), QStringLiteral("BEBIDAS"));
    EXPECT_EQ(c.b.LstBusqueda()->count(), 1);
    EXPECT_EQ(spy.count(), 0);
    // Enter in the box hands back the typed text, not the line's code
    c.tecla(c.b.TxtBusqueda(), Qt::Key_Return);
    ASSERT_EQ(spy.count(), 1);
    // Enter in the box hands back the box text, which at this point is the description Down put
    // there.
    EXPECT_EQ(c.b.Codigo, QStringLiteral("BEBIDAS"));
    // a click on a line whose description is already in the box swallows no search
    c.b.LstBusqueda()->setCurrentRow(-1);
    c.b.LstBusqueda()->setCurrentRow(0);
    c.escribir(QStringLiteral("BEBIDA"));
    EXPECT_EQ(c.codigos(), QStringList{QStringLiteral("2")});
    EXPECT_NE(c.b.ultimaSentencia(), QString());
    Q_UNUSED(sentencia);
    // Enter in the list and the accept image hand back the line's code
    c.b.LstBusqueda()->setCurrentRow(0);
    // Enter in the list hands back the current line's code, not the box text, which is the second
    // hand-back.
    c.tecla(c.b.LstBusqueda(), Qt::Key_Return);
    EXPECT_EQ(c.b.Codigo, QStringLiteral("2"));
    c.b.findChild<QToolButton *>(QStringLiteral("IMGOK"))->click();
    // The accept button hands back the same line's code, so three hand-backs have been counted.
    EXPECT_EQ(spy.count(), 3);
    EXPECT_EQ(c.b.Codigo, QStringLiteral("2"));
    // Backspace released in the list shortens the text and searches again
    c.tecla(c.b.LstBusqueda(), Qt::Key_Backspace, QEvent::KeyRelease);
    // The backspace is sent as a key release in the list, and the box then holds "BEBIDA".
    EXPECT_EQ(c.b.TxtBusqueda()->text(), QStringLiteral("BEBIDA"));
    // Esc closes without handing anything back; the clear image hands back an empty code
    c.b.show();
    // Esc hides the shown control but fires no hand-back and leaves Codigo at the last code.
    c.tecla(c.b.TxtBusqueda(), Qt::Key_Escape);
    EXPECT_EQ(spy.count(), 3);
    EXPECT_TRUE(c.b.isHidden());
    EXPECT_EQ(c.b.Codigo, QStringLiteral("2"));
    c.escribir(QStringLiteral("BEB"));
    // The clear button hands back an empty Codigo, for four hand-backs in all.
    c.b.findChild<QToolButton *>(QStringLiteral("ImgX"))->click();
    EXPECT_EQ(spy.count(), 4);
    EXPECT_TRUE(c.b.Codigo.isEmpty());
}

// Configuration rows are changed directly in TA_CONFIGURACION, then read back through the
// control's set-up and through sp_Cfg.
TEST(BusquedaCodigo, ConfigurationSwitchesAndValues)
{
    Control c;
    ASSERT_TRUE(c.entorno.listo);
    c.entorno.ejecutar(
        QStringLiteral("UPDATE TA_CONFIGURACION SET VALOR = 'SI' WHERE CLAVE = 'DeshabilitaBusquedaCodigoArt'"));
    c.entorno.ejecutar(QStringLiteral("INSERT INTO TA_CONFIGURACION (GRUPO, CLAVE, VALOR, ValorAux) VALUES ('DATOS', "
                                      "'Mensaje_Bienvenida', '', 'Hola')"));
    EXPECT_TRUE(c.preparar(QStringLiteral("V_MA_ARTICULOS"))); // the switches are read when the connection opens
    // The article switch now set to 'SI' refuses the second V_MA_ARTICULOS set-up, but
    // MA_ARTICULOS is still accepted, so the switch targets only that lookup name.
    EXPECT_FALSE(c.preparar(QStringLiteral("V_MA_ARTICULOS")));
    EXPECT_TRUE(c.preparar(QStringLiteral("MA_ARTICULOS")));
    QString aux = QStringLiteral("x");
    // An unknown key returns a single blank and empties the aux value passed by reference. A known
    // key returns its value or, as with Mensaje_Bienvenida, its ValorAux when VALOR is empty.
    EXPECT_EQ(c.b.sp_Cfg(QStringLiteral("CLAVE_QUE_NO_EXISTE"), aux), QStringLiteral(" "));
    EXPECT_TRUE(aux.isEmpty());
    EXPECT_EQ(c.b.sp_Cfg(QStringLiteral("Mensaje_Bienvenida"), aux), QStringLiteral("Hola"));
    EXPECT_EQ(c.b.sp_Cfg(QStringLiteral("DeshabilitaBusquedaCodigoArt"), aux), QStringLiteral("SI"));

    // A second control whose connection opens only after the general switch is set in lowercase
    // 'si'. The first set-up succeeds and the second is refused, the same pattern as for the
    // article switch, so the value is read without regard to case.
    BusquedaCodigo todos;
    c.entorno.ejecutar(
        QStringLiteral("UPDATE TA_CONFIGURACION SET VALOR = 'si' WHERE CLAVE = 'DeshabilitaBusquedaCodigo'"));
    todos.setgConnString(Entorno::cadena());
    QString t = QStringLiteral("V_TA_Rubros");
    EXPECT_TRUE(todos.BusquedaDisponible(t));
    EXPECT_FALSE(todos.BusquedaDisponible(t));
}

// The default connection string is empty, the next names a database that does not exist, and the
// last is the demo's string, so the same control is checked as not connected, not connected, then
// connected.
TEST(BusquedaCodigo, ConnectionFailuresAreNeverMarkedConnected)
{
    Control c;
    ASSERT_TRUE(c.entorno.listo);
    platform::ScriptedMessages mensajes;
    BusquedaCodigo b;
    // An empty string neither connects nor shows a message.
    b.AbrirConexion(); // empty string
    EXPECT_FALSE(b.Conectado());
    EXPECT_EQ(mensajes.count(), 0);
    b.setgConnString(QStringLiteral("PROVIDER=SQLOLEDB;Server=LOCAL;Database =NO_EXISTE;UId=a;Pwd=b;"));
    // The scripted answer is queued before the call so the failure dialog returns Ignore without
    // waiting for a person.
    mensajes.answer(vb::vbIgnore);
    b.AbrirConexion();
    EXPECT_FALSE(b.Conectado());
    // Exactly one message for the failed open, carrying the error text prefix and the
    // operator-notice title.
    ASSERT_EQ(mensajes.count(), 1);
    EXPECT_TRUE(mensajes.last().text.startsWith(QStringLiteral("Ha ocurrido el Siguiente Error (")));
    EXPECT_TRUE(mensajes.last().title.endsWith(QStringLiteral(" Aviso al operador!!! ")));
    // The same control connects once given a valid string, so a failed attempt leaves nothing that
    // blocks a later open.
    b.setgConnString(Entorno::cadena());
    b.AbrirConexion();
    EXPECT_TRUE(b.Conectado());
}

// The lookup's own connection to a database of a later version than the
// program knows is refused as a connection that does not open, the operator
// told which version it is and which the program knows, and the file is not
// written.
TEST(BusquedaCodigo, ItsConnectionToADatabaseOfALaterVersionIsRefused)
{
    Control c;
    ASSERT_TRUE(c.entorno.listo);
    // Works on a copy of the demo file, so stamping a later version leaves the shared demo
    // database unchanged.
    const QString archivo = c.entorno.archivo(QStringLiteral("db/NUEVA.sqlite"));
    ASSERT_TRUE(QFile::copy(c.entorno.archivo(QStringLiteral("db/CORVIX_DEMO.sqlite")), archivo));
    // The copy is made writable by its owner, so a refusal cannot come from the file merely being
    // read-only.
    QFile::setPermissions(archivo, QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_TRUE(testsupport::setFileVersion(archivo, 99));
    // The fingerprint taken before opening is compared at the end, to show the refused open did
    // not write the file.
    const std::string antes = testsupport::fileFingerprint(archivo);
    platform::ScriptedMessages mensajes;
    mensajes.answer(vb::vbIgnore);
    BusquedaCodigo b;
    b.setgConnString(QStringLiteral("PROVIDER=SQLOLEDB;Server=LOCAL;Database =NUEVA;UId=a;Pwd=b;"));
    b.AbrirConexion();
    EXPECT_FALSE(b.Conectado());
    ASSERT_EQ(mensajes.count(), 1);
    // The refusal text must name the file's version, 99, and the version the program knows,
    // ado::kSqliteSchemaVersion.
    EXPECT_TRUE(mensajes.last().text.contains(testsupport::laterVersionRefusal(archivo, 99, ado::kSqliteSchemaVersion)))
        << mensajes.last().text.toStdString();
    EXPECT_EQ(testsupport::fileFingerprint(archivo), antes);
}

// While another station holds the database (an exclusive lock outlasting the
// busy wait) a search cannot run: the list's place says so instead of
// reading as "no such customer", the log keeps it once, and the next search
// after the lock is gone lists the rows again.
TEST(BusquedaCodigo, SearchThatCannotRunSaysSoInTheListAndTheLog)
{
    // The busy wait is set to 100 ms, so the exclusive lock the test takes outlasts it and each
    // search fails quickly.
    const testsupport::Gancho<int> espera{&ado::setSqliteBusyTimeoutMs, 100, ado::sqliteBusyTimeoutMs()};
    Control c;
    ASSERT_TRUE(c.entorno.listo);
    ASSERT_TRUE(c.preparar(QStringLiteral("VT_CLIENTES")));
    // The log is the error file DB_Dll names, or QMERR.LOG in the program folder when that name is
    // empty.
    const QString log = DB_Dll::Main().ArchivoErrores().isEmpty()
        ? platform::programFolder() + QStringLiteral("/QMERR.LOG")
        : DB_Dll::Main().ArchivoErrores();
    // Keeps only log lines written by the search routine, so unrelated errors in the same file do
    // not affect the count.
    const auto lineasLog = [&] {
        QStringList r;
        for (const QString &l : platform::readLines1252(log))
            if (l.contains(QStringLiteral("Rutina: - Busqueda")))
                r << l;
        return r;
    };
    platform::ScriptedMessages mensajes;
    c.b.show();
    // With the exclusive transaction open on the environment's own connection, the two keystrokes
    // below each try a search that cannot read.
    ASSERT_TRUE(c.entorno.ejecutar(QStringLiteral("BEGIN EXCLUSIVE")));
    c.escribir(QStringLiteral("a"));
    c.escribir(QStringLiteral("al"));
    ASSERT_TRUE(c.entorno.ejecutar(QStringLiteral("COMMIT")));

    // Neither failed search raises a dialog. The failure shows only in the warning label and the
    // log.
    EXPECT_EQ(mensajes.count(), 0); // no dialog per key
    EXPECT_EQ(c.b.LstBusqueda()->count(), 0);
    ASSERT_FALSE(c.b.AvisoBusqueda()->isHidden());
    const QString aviso = c.b.AvisoBusqueda()->text();
    EXPECT_TRUE(aviso.startsWith(QStringLiteral("No se pudo buscar: La base de datos está en uso por otro usuario")))
        << aviso.toStdString();
    // The warning takes the list's exact geometry, standing in the list's place rather than beside
    // it.
    EXPECT_EQ(c.b.AvisoBusqueda()->geometry(), c.b.LstBusqueda()->geometry());
    const QStringList lineas = lineasLog();
    // Two failed keystrokes with the same error leave one log line, not two.
    ASSERT_EQ(lineas.size(), 1) << lineas.join(QLatin1Char('\n')).toStdString(); // once for the two keys
    EXPECT_TRUE(lineas.first().contains(QStringLiteral("La base de datos está en uso por otro usuario")))
        << lineas.first().toStdString();

    // After COMMIT the lock is gone. The next search lists rows again, hides the warning, and
    // writes nothing more to the log.
    c.escribir(QStringLiteral("a"));
    EXPECT_TRUE(c.b.AvisoBusqueda()->isHidden());
    EXPECT_GT(c.b.LstBusqueda()->count(), 0);
    EXPECT_EQ(lineasLog().size(), 1);
}

TEST(BusquedaCodigo, SalesmanRestrictionBindsTheSalesman)
{
    Control c;
    ASSERT_TRUE(c.entorno.listo);
    // The salesman id comes from the user row, so the test follows whatever id the demo assigns to
    // user VENDEDOR.
    const QString vendedor =
        c.entorno.valor(QStringLiteral("SELECT IdVendedor FROM TA_USUARIOS WHERE Nombre = 'VENDEDOR'")).toString();
    ASSERT_FALSE(vendedor.trimmed().isEmpty());
    c.b.Usuario = QStringLiteral("VENDEDOR");
    ASSERT_TRUE(c.preparar(QStringLiteral("VT_CLIENTES")));
    // The salesman restriction is appended as a bound parameter, not as the id written into the
    // SQL.
    EXPECT_EQ(c.b.Filtro(), QStringLiteral("and Dada_De_Baja = 0 and IDVENDEDOR = ?"));
    c.escribir(QStringLiteral("A"));
    // Counts this salesman's active customers matching "A" straight from the view. The list must
    // hold that many, up to the 100-row cap.
    const int propios =
        c.entorno.contar(QStringLiteral("SELECT COUNT(*) FROM VT_CLIENTES WHERE IDVENDEDOR = ? AND Dada_De_Baja = 0 "
                                        "AND (Razon_Social LIKE '%A%' OR Codigo LIKE '%A%')"),
                         {vendedor});
    EXPECT_EQ(c.b.LstBusqueda()->count(), qMin(propios, 100));
    // The id is the third bound value, after the two LIKE patterns for description and code.
    EXPECT_EQ(c.b.ultimosValores().value(2).toString(), vendedor);
}

TEST(BusquedaCodigo, SalesmanRestrictionThatCannotBeReadIsTold)
{
    Control c;
    ASSERT_TRUE(c.entorno.listo);
    // Renaming the column makes the salesman id unreadable when the control sets up.
    ASSERT_TRUE(
        c.entorno.ejecutar(QStringLiteral("ALTER TABLE TA_USUARIOS RENAME COLUMN IdVendedor TO IdVendedorAnterior")));
    platform::ScriptedMessages mensajes;
    c.b.Usuario = QStringLiteral("VENDEDOR");
    // The return value is not checked. What matters is one critical OK-only message tagged with
    // the BusquedaDisponible routine, and a filter that falls back to the plain "Dada_De_Baja = 0"
    // without the salesman clause.
    c.preparar(QStringLiteral("VT_CLIENTES"));
    ASSERT_EQ(mensajes.count(), 1);
    EXPECT_TRUE(mensajes.last().text.startsWith(QStringLiteral("Ha ocurrido el Siguiente Error (3265) ")))
        << mensajes.last().text.toStdString();
    EXPECT_TRUE(mensajes.last().title.endsWith(QStringLiteral(" - BusquedaDisponible Aviso al operador!!! ")))
        << mensajes.last().title.toStdString();
    EXPECT_EQ(mensajes.last().style, vb::vbOKOnly + vb::vbCritical);
    EXPECT_EQ(c.b.Filtro(), QStringLiteral("and Dada_De_Baja = 0"));
}

TEST(BusquedaCodigo, CalendarMode)
{
    Control c;
    ASSERT_TRUE(c.entorno.listo);
    Espia spy(&c.b);
    // Buscar is set before set-up. Its trailing blanks are dropped when it seeds the box, and the
    // calendar selects that date, read as day/month/year.
    c.b.Buscar = QStringLiteral("05/03/2024  ");
    ASSERT_TRUE(c.preparar(QStringLiteral("FECHA")));
    EXPECT_TRUE(c.b.calendarioVisible());
    EXPECT_EQ(c.b.TxtBusqueda()->text(), QStringLiteral("05/03/2024"));
    EXPECT_EQ(c.b.Calendar()->selectedDate(), QDate(2024, 3, 5));
    // A click on a day, 29/02/2024 here, only writes it into the box as dd/MM/yyyy, with no
    // hand-back.
    emit c.b.Calendar()->clicked(QDate(2024, 2, 29));
    EXPECT_EQ(c.b.TxtBusqueda()->text(), QStringLiteral("29/02/2024"));
    EXPECT_EQ(spy.count(), 0);
    // Activating a day hands it back formatted as dd/MM/yyyy and hides the calendar.
    emit c.b.Calendar()->activated(QDate(2024, 12, 1));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(c.b.Codigo, QStringLiteral("01/12/2024"));
    EXPECT_FALSE(c.b.calendarioVisible());
    // typing over a full date: digits take the places at the caret, slashes passed over
    c.b.TxtBusqueda()->setText(QStringLiteral("01/12/2024"));
    // With the caret at 0 the four digits overwrite positions 0, 1, 3 and 4. The slash at position
    // 2 is passed over, so "01/12" becomes "07/03".
    c.b.TxtBusqueda()->setCursorPosition(0);
    for (int k : {'0', '7', '0', '3'})
        c.tecla(c.b.TxtBusqueda(), k);
    EXPECT_EQ(c.b.TxtBusqueda()->text(), QStringLiteral("07/03/2024"));
    c.tecla(c.b.TxtBusqueda(), 'x'); // a letter is refused
    EXPECT_EQ(c.b.TxtBusqueda()->text(), QStringLiteral("07/03/2024"));
    // Enter with a day that does not exist keeps the text for correction
    c.b.TxtBusqueda()->setText(QStringLiteral("31/02/2024"));
    // Enter hands back "31/02/2024" as typed, although the day does not exist, and leaves it in
    // the box for correction.
    c.tecla(c.b.TxtBusqueda(), Qt::Key_Return);
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(c.b.Codigo, QStringLiteral("31/02/2024"));
    // back to a table: no calendar
    ASSERT_TRUE(c.preparar(QStringLiteral("V_TA_Rubros")));
    // Setting up a table afterwards turns calendar mode off.
    EXPECT_FALSE(c.b.calendarioVisible());
}

TEST(BusquedaCodigo, DirectAddRightsAndNextCode)
{
    Control c;
    ASSERT_TRUE(c.entorno.listo);
    platform::ScriptedMessages mensajes;
    // With the VENDEDOR user logged in, the add button stays hidden. With ADMIN it shows, and the
    // code width for rubros is 4.
    ModGlobal::UsuarioLogeado = QStringLiteral("VENDEDOR"); // no D010301 right
    ASSERT_TRUE(c.preparar(QStringLiteral("v_ta_rubros")));
    EXPECT_TRUE(c.b.imgMas()->isHidden());
    ModGlobal::UsuarioLogeado = QStringLiteral("ADMIN");
    ASSERT_TRUE(c.preparar(QStringLiteral("v_ta_rubros")));
    EXPECT_FALSE(c.b.imgMas()->isHidden());
    EXPECT_EQ(c.b.LargoCodigo(), 4);
    const QString maximo = c.entorno.valor(QStringLiteral("SELECT MAX(IDRubro) FROM TA_RUBROS")).toString();
    // The expected new code is the highest stored IDRubro read as a number plus one.
    const int siguiente = maximo.trimmed().toInt() + 1;
    Espia spy(&c.b);
    c.escribir(QStringLiteral("  HELADOS, O'CREMAS "));
    // Enter with no rows and more than 4 characters asks first
    mensajes.answer(vb::vbYes);
    // The list is empty and the text has more than 4 characters, so Enter asks first. The queued
    // Yes lets the add go ahead.
    c.tecla(c.b.TxtBusqueda(), Qt::Key_Return);
    ASSERT_EQ(mensajes.count(), 1);
    // The question names the lookup in lowercase "rubros", with a CR LF before it.
    EXPECT_EQ(mensajes.messages[0].text, QStringLiteral("rubros\r\nDesea dar de alta un registro nuevo?"));
    ASSERT_EQ(spy.count(), 1);
    // The hand-back carries the bare number, while the stored IDRubro is right-justified to the
    // width of 4.
    EXPECT_EQ(c.b.Codigo, QString::number(siguiente));
    // The stored description is trimmed of its outer blanks and loses the comma and the
    // apostrophe: "  HELADOS, O'CREMAS " becomes "HELADOS OCREMAS".
    EXPECT_EQ(c.entorno
                  .valor(QStringLiteral("SELECT DESCRIPCION FROM TA_RUBROS WHERE IDRubro = ?"),
                         {QString::number(siguiente).rightJustified(4)})
                  .toString()
                  .trimmed(),
              QStringLiteral("HELADOS OCREMAS"));
    // the same description again: refused, nothing written
    const int antes = c.entorno.contar(QStringLiteral("SELECT COUNT(*) FROM TA_RUBROS"));
    // BEBIDAS is already stored, so the add is refused with a message. The row count and the
    // hand-back count stay as they were.
    c.escribir(QStringLiteral("BEBIDAS"));
    c.b.imgMas_Click();
    EXPECT_EQ(mensajes.last().text, QStringLiteral("El detalle ingresado ya existe, seleccionelo de la lista"));
    EXPECT_EQ(c.entorno.contar(QStringLiteral("SELECT COUNT(*) FROM TA_RUBROS")), antes);
    EXPECT_EQ(spy.count(), 1);
}

TEST(BusquedaCodigo, DirectAddChecksTheStoredDescription)
{
    Control c;
    ASSERT_TRUE(c.entorno.listo);
    platform::ScriptedMessages mensajes;
    ModGlobal::UsuarioLogeado = QStringLiteral("ADMIN");
    ASSERT_TRUE(c.preparar(QStringLiteral("V_TA_Rubros")));
    // the stored form leaves out the comma and the apostrophe: the second add finds it
    for (int vez = 0; vez < 2; ++vez) {
        // The second round types the same text. It is checked against the stored form "RUBRO ONEIL
        // AUDITORIA", not the typed one, so it is refused.
        c.escribir(QStringLiteral("RUBRO O'NEIL, AUDITORIA"));
        c.b.imgMas_Click();
    }
    // One row with the stored form and one refusal message show that only the first round wrote.
    EXPECT_EQ(c.entorno.contar(
                  QStringLiteral("SELECT COUNT(*) FROM TA_RUBROS WHERE trim(DESCRIPCION) = 'RUBRO ONEIL AUDITORIA'")),
              1);
    ASSERT_EQ(mensajes.count(), 1);
    EXPECT_EQ(mensajes.last().text, QStringLiteral("El detalle ingresado ya existe, seleccionelo de la lista"));
}

TEST(BusquedaCodigo, DirectAddRefusesPastCodeWidth)
{
    Control c;
    ASSERT_TRUE(c.entorno.listo);
    platform::ScriptedMessages mensajes;
    ModGlobal::UsuarioLogeado = QStringLiteral("ADMIN");
    // With '9999' stored, the next code would be 10000, five digits in a 4-character code, so the
    // add is refused with the table name in the message and nothing written.
    c.entorno.ejecutar(QStringLiteral("INSERT INTO TA_RUBROS (IDRubro, DESCRIPCION) VALUES ('9999', 'ULTIMO')"));
    ASSERT_TRUE(c.preparar(QStringLiteral("V_TA_Rubros")));
    const int antes = c.entorno.contar(QStringLiteral("SELECT COUNT(*) FROM TA_RUBROS"));
    c.escribir(QStringLiteral("OTRO RUBRO"));
    c.b.imgMas_Click();
    ASSERT_EQ(mensajes.count(), 1);
    EXPECT_EQ(mensajes.last().text,
              QStringLiteral("ERROR EN EL ALTA DIRECTA, UTILICE LA OPCION DEL MENÚ CORRESPONDIENTE.\r\nV_TA_Rubros"));
    EXPECT_EQ(c.entorno.contar(QStringLiteral("SELECT COUNT(*) FROM TA_RUBROS")), antes);
}

TEST(BusquedaCodigo, DirectAddOfMotiveWritesAllRowsOrNone)
{
    Control c;
    ASSERT_TRUE(c.entorno.listo);
    platform::ScriptedMessages mensajes;
    ModGlobal::UsuarioLogeado = QStringLiteral("ADMIN");
    // One input row for motive 1 is inserted with a NULL DFI_IVARI. The new motive's rows are then
    // checked for copied Repuestos and an empty DFI_IVARI.
    ASSERT_TRUE(
        c.entorno.ejecutar(QStringLiteral("INSERT INTO V_TA_Input_Ventas (IdMotivoVta, CondIva, Repuestos, DFI_IVARI) "
                                          "VALUES ('   1', '   1', '4.1.1.01', NULL)")));
    ASSERT_TRUE(c.preparar(QStringLiteral("V_TA_MotivoVta")));
    c.escribir(QStringLiteral("VENTA WEB"));
    c.b.imgMas_Click();
    ASSERT_EQ(mensajes.count(), 0);
    // The stored motive code is right-justified to 4, as the input rows hold it.
    const QString nuevo = c.b.Codigo.rightJustified(4);
    // The new motive gets 8 input rows, with CondIva running from 1 to 8, each right-justified to
    // 4.
    EXPECT_EQ(
        c.entorno.contar(
            QStringLiteral("SELECT COUNT(*) FROM V_TA_Input_Ventas WHERE IdMotivoVta = ? AND Repuestos = '4.1.1.01' "
                           "AND DFI_IVARI = ''"),
            {nuevo}),
        8);
    EXPECT_EQ(
        c.entorno
            .valor(QStringLiteral("SELECT group_concat(CondIva, '|') FROM V_TA_Input_Ventas WHERE IdMotivoVta = ?"),
                   {nuevo})
            .toString(),
        QStringLiteral("   1|   2|   3|   4|   5|   6|   7|   8"));
    // an input row that cannot be written leaves no motive row either
    ASSERT_TRUE(
        c.entorno.ejecutar(QStringLiteral("CREATE TRIGGER no_input BEFORE INSERT ON V_TA_Input_Ventas "
                                          "WHEN NEW.CondIva = '   5' BEGIN SELECT RAISE(ABORT, 'rechazada'); END")));
    // The trigger aborts the fifth input row. Counts taken before the add must match after it,
    // showing that the motive row and the four input rows before the failure were all undone.
    const int motivos = c.entorno.contar(QStringLiteral("SELECT COUNT(*) FROM V_TA_MotivoVta"));
    const int inputs = c.entorno.contar(QStringLiteral("SELECT COUNT(*) FROM V_TA_Input_Ventas"));
    c.escribir(QStringLiteral("VENTA TELEFONICA"));
    c.b.imgMas_Click();
    ASSERT_EQ(mensajes.count(), 1);
    EXPECT_TRUE(mensajes.last().text.startsWith(QStringLiteral(
        "ERROR EN EL ALTA DIRECTA, UTILICE LA OPCION DEL MENÚ CORRESPONDIENTE.\r\nV_TA_MotivoVtaINSERT INTO")));
    EXPECT_EQ(c.entorno.contar(QStringLiteral("SELECT COUNT(*) FROM V_TA_MotivoVta")), motivos);
    EXPECT_EQ(c.entorno.contar(QStringLiteral("SELECT COUNT(*) FROM V_TA_Input_Ventas")), inputs);
    // The failed add leaves the typed text in the box.
    EXPECT_EQ(c.b.TxtBusqueda()->text(), QStringLiteral("VENTA TELEFONICA"));
}

TEST(BusquedaCodigo, PlacementOverHostBox)
{
    Control c;
    ASSERT_TRUE(c.entorno.listo);
    // The window, the frame at (10, 20) and the host box at (80, 50) inside it place the box at
    // (90, 70) in window coordinates. The control opens at x 90, one pixel above that row, 260 by
    // 200.
    QWidget ventana;
    ventana.resize(800, 600);
    QWidget marco(&ventana);
    marco.move(10, 20);
    QLineEdit caja(&marco);
    caja.setGeometry(80, 50, 100, 20);
    caja.setProperty("Tag", QStringLiteral("Vt_TA_Cpte"));
    caja.setText(QStringLiteral("F"));
    c.b.setParent(&ventana);
    c.b.hide();
    // Return does not open the control. The printable key 'F' does.
    MostrarBusquedaCodigo(&c.b, &caja, Qt::Key_Return, QStringLiteral("0")); // Enter opens nothing
    EXPECT_TRUE(c.b.isHidden());
    MostrarBusquedaCodigo(&c.b, &caja, 'F', QStringLiteral("0"));
    EXPECT_FALSE(c.b.isHidden());
    EXPECT_EQ(c.b.pos(), QPoint(90, 69));
    EXPECT_EQ(c.b.width(), 260);
    EXPECT_EQ(c.b.height(), 200);
    // CodigoAnt takes the host box's text. The table comes from the host's Tag, mixed case and
    // rewritten name included, while the Tag itself stays unchanged.
    EXPECT_EQ(c.b.CodigoAnt, QStringLiteral("F"));
    EXPECT_EQ(c.b.Tabla(), QStringLiteral("V_TA_Cpte"));
    EXPECT_EQ(caja.property("Tag").toString(), QStringLiteral("Vt_TA_Cpte"));
    // The Tag " ZONA " opens nothing, and the control stays hidden.
    caja.setProperty("Tag", QStringLiteral(" ZONA "));
    c.b.hide();
    MostrarBusquedaCodigo(&c.b, &caja, 'F', QStringLiteral("0"));
    EXPECT_TRUE(c.b.isHidden());
    // The control is detached from the window before both go out of scope.
    c.b.setParent(nullptr);
}

TEST(BusquedaCodigo, SmallOperations)
{
    struct Fila {
        const char *codigo;
        QVariant largo;
        const char *esperado;
    };
    // FmtLeerCodigo right-justifies "7" to width 4. "AB" stays as it is. " 12 " with no width
    // comes back as "  12". "12345" is longer than 4 and comes back whole. A width that is not a
    // number leaves "9" unchanged.
    const Fila filas[] = {
        {"7", 4, "   7"},
        {"AB", 4, "AB"},
        {" 12 ", QVariant(), "  12"},
        {"12345", 4, "12345"},
        {"9", QStringLiteral("x"), "9"},
    };
    for (const Fila &f : filas)
        EXPECT_EQ(BusquedaCodigo::FmtLeerCodigo(QString::fromLatin1(f.codigo), f.largo),
                  QString::fromLatin1(f.esperado))
            << f.codigo;
    // A null value reads as an empty string.
    EXPECT_EQ(BusquedaCodigo::FieldVal(QVariant()), QString());
    platform::ScriptedMessages mensajes;
    BusquedaCodigo b;
    // Error number 0 returns 0 and shows nothing.
    EXPECT_EQ(b.TratamientoErrores(platform::ErrInfo{0, QStringLiteral("nada"), QString()}), 0);
    EXPECT_EQ(mensajes.count(), 0);
    mensajes.answer(vb::vbRetry);
    // A nonzero error shows a message and returns the scripted Retry. The text trims the
    // description, and the title joins source and routine.
    EXPECT_EQ(
        b.TratamientoErrores(platform::ErrInfo{13, QStringLiteral(" Tipos no coinciden "), QStringLiteral("Fuente")},
                             -1, QStringLiteral("Rutina")),
        vb::vbRetry);
    EXPECT_EQ(mensajes.last().text, QStringLiteral("Ha ocurrido el Siguiente Error (13) Tipos no coinciden"));
    EXPECT_EQ(mensajes.last().title, QStringLiteral("Fuente - Rutina Aviso al operador!!! "));
    EXPECT_EQ(mensajes.last().style, 18);
    // layout of a control 3900 twips wide (260 pixels of 15 twips)
    b.resize(260, 200);
    b.show();
    EXPECT_EQ(b.TxtBusqueda()->width(), 214);
    EXPECT_EQ(b.findChild<QToolButton *>(QStringLiteral("IMGOK"))->x(), 215);
    EXPECT_EQ(b.imgMas()->x(), 229);
    EXPECT_EQ(b.findChild<QToolButton *>(QStringLiteral("ImgX"))->x(), 242);
    EXPECT_EQ(b.LstBusqueda()->geometry().topLeft(), QPoint(1, 20));
    EXPECT_EQ(b.LstBusqueda()->width(), 257);
}

TEST(BusquedaCodigo, CalendarModeGeometryInTwips)
{
    Control c;
    ASSERT_TRUE(c.entorno.listo);
    ASSERT_TRUE(c.preparar(QStringLiteral("FECHA")));
    ASSERT_TRUE(c.b.calendarioVisible());
    // any size the host gives becomes the text box plus the frame
    c.b.resize(400, 300);
    // A resize event is sent explicitly, so the calendar layout runs on the 400 by 300 size before
    // the checks.
    QResizeEvent tam(c.b.size(), QSize());
    QCoreApplication::sendEvent(&c.b, &tam);
    const QFrame *marco = c.b.MarcoCalendario();
    // Twips are divided by 15 per pixel. The frame starts below the text box (240 / 15 = 16) and
    // is 185 by 217.
    EXPECT_EQ(marco->geometry(), QRect(0, 240 / 15, 2775 / 15, 3255 / 15)); // 0, 16; 185 by 217
    // Whatever size the host set, the control becomes 185 wide and 19 + 217 = 236 high, the text
    // box plus the frame, and the list is hidden.
    EXPECT_EQ(c.b.width(), 2775 / 15);
    EXPECT_EQ(c.b.height(), 285 / 15 + 3255 / 15);
    EXPECT_EQ(c.b.TxtBusqueda()->height(), 285 / 15);
    EXPECT_TRUE(c.b.LstBusqueda()->isHidden());
    // the month calendar covers the month box's corner to the day grid's end
    EXPECT_EQ(c.b.Calendar()->parentWidget(), marco);
    // (960 + 6 × 360 − 240) / 15 = 2880 / 15 = 192 pixels high for the calendar inside the frame.
    EXPECT_EQ(c.b.Calendar()->geometry(), QRect(0, 240 / 15, 2775 / 15, (960 + 6 * 360 - 240) / 15));
    EXPECT_EQ(marco->palette().color(QPalette::Window), QColor(Qt::white));
    // another table: the frame hides and the host's size stays
    ASSERT_TRUE(c.preparar(QStringLiteral("V_MA_ARTICULOS")));
    // After a table set-up the frame is hidden and a 260 by 200 resize keeps its size.
    c.b.resize(260, 200);
    QResizeEvent otro(c.b.size(), QSize());
    QCoreApplication::sendEvent(&c.b, &otro);
    EXPECT_FALSE(c.b.calendarioVisible());
    EXPECT_EQ(c.b.size(), QSize(260, 200));
}

// The direct add ("+") while another station holds the database, each way it
// can hold it: at most one wait, for the window's short limit, and one
// question (a rights check that could not be read is asked about, never taken
// as "no right"; the add's transaction ended before asking). Cancelar writes
// nothing, shows nothing more and leaves no lock; Reintentar after the
// release adds the row once.
TEST(BusquedaCodigo, DirectAddUnderAnotherStationsLock)
{
    using T = testsupport::EntornoDemo::Tenencia;
    // Every way the environment can hold the database is tried with both a Cancel and a Retry
    // answer, and each combination gets a fresh control and database.
    for (const T tenencia : testsupport::EntornoDemo::kTenencias) {
        for (const int respuesta : {vb::vbCancel, vb::vbRetry}) {
            SCOPED_TRACE(testsupport::EntornoDemo::caso(tenencia, respuesta));
            Control c;
            ASSERT_TRUE(c.entorno.listo);
            platform::ScriptedMessages mensajes;
            ModGlobal::UsuarioLogeado = QStringLiteral("ADMIN");
            ASSERT_TRUE(c.preparar(QStringLiteral("V_TA_Rubros")));
            ASSERT_FALSE(c.b.imgMas()->isHidden());
            Espia spy(&c.b);
            const QString contar = QStringLiteral("SELECT COUNT(*) FROM TA_RUBROS WHERE trim(DESCRIPCION) = 'HELADOS'");
            c.escribir(QStringLiteral("HELADOS"));
            // tomarBase takes the lock and queues the answer the lock dialog will get.
            ASSERT_TRUE(c.entorno.tomarBase(mensajes, respuesta, tenencia));
            // The busy-wait counter is global, so only the difference across the click is checked.
            const size_t antes = ado::sqliteBusyWaits();
            c.b.imgMas_Click();
            const size_t esperas = ado::sqliteBusyWaits() - antes;
            // The lock is released after the click, so the check that follows shows the add left
            // no lock of its own.
            c.entorno.soltarBase();
            EXPECT_TRUE(c.entorno.otraEstacionEscribeAlInstante());
            // a transaction that has read meets another writer at once (SQLite does not wait then)
            EXPECT_EQ(esperas, tenencia == T::Reservada ? 0u : 1u);
            // The only busy wait, when there is one, lasts the window's short limit.
            EXPECT_EQ(ado::sqliteLastBusyWaitMs(), data::kEsperaVentanaMs);
            ASSERT_EQ(mensajes.count(), 1);
            EXPECT_TRUE(mensajes.last().text.startsWith(
                QStringLiteral("La base de datos está en uso por otro usuario o proceso.")));
            // Cancel leaves no HELADOS row and fires no hand-back. Retry, after the release,
            // writes the row once and hands it back once.
            EXPECT_EQ(c.entorno.contar(contar), respuesta == vb::vbRetry ? 1 : 0);
            EXPECT_EQ(spy.count(), respuesta == vb::vbRetry ? 1 : 0);
        }
    }
}
