// Arithmetic through the data layer on the demo database, as the program's
// callers run it (DB_Dll::Main()): random expressions over literals and
// columns evaluated by a small evaluator with the server's rules and by the
// layer must agree, and the statements of the server that the rewriting got
// wrong give the server's answers. Every case runs in a transaction of its
// own that is rolled back.
#include "DB_Dll.h"
#include "DataTestSupport.h"
#include "EntornoDemo.h"
#include "MsgBox.h"

#include <QRandomGenerator>
#include <cmath>
#include <gtest/gtest.h>
#include <optional>

namespace {

// ---------------------------------------------------------------- reference evaluator

// A value with the server's types: an int, a decimal (held as a double), or NULL.
struct Valor {
    bool nulo = false;
    bool entero = true;
    qint64 i = 0;
    double d = 0;
    double numero() const { return entero ? double(i) : d; }
};

// Why an expression is left out: the server would fail it (a zero divisor,
// an int overflow) or the layer's answer is not the subject here (% and /
// of decimals, whose scale the server fixes).
struct Descartada {};

// The rows of the test table: each column's value by row.
struct Fila {
    qint64 id;
    std::optional<qint64> i1, i2, n;
    std::optional<double> d1, d2;
};

const Fila kFilas[] = {
    {1, 7, -3, std::nullopt, 2.5, -1.25},
    {2, -11, 4, std::nullopt, 0.75, 12.25},
    {3, 0, 19, std::nullopt, -6.5, 3.75},
};

// Reads an expression with the server's precedence: unary signs, then
// * / %, then + -, left to right; parentheses group.
class Evaluador {
public:
    Evaluador(const QStringList &tokens, const Fila &fila) : m_t(tokens), m_f(fila) {}
    Valor total()
    {
        const Valor v = suma();
        if (m_k != m_t.size())
            throw Descartada{};
        return v;
    }

private:
    Valor suma()
    {
        Valor a = producto();
        while (m_k < m_t.size() && (m_t[m_k] == QLatin1String("+") || m_t[m_k] == QLatin1String("-"))) {
            const QString op = m_t[m_k++];
            a = aplicar(op, a, producto());
        }
        return a;
    }
    Valor producto()
    {
        Valor a = unario();
        while (
            m_k < m_t.size()
            && (m_t[m_k] == QLatin1String("*") || m_t[m_k] == QLatin1String("/") || m_t[m_k] == QLatin1String("%"))) {
            const QString op = m_t[m_k++];
            a = aplicar(op, a, unario());
        }
        return a;
    }
    Valor unario()
    {
        if (m_t[m_k] == QLatin1String("-")) {
            ++m_k;
            Valor v = unario();
            v.i = -v.i;
            v.d = -v.d;
            return v;
        }
        if (m_t[m_k] == QLatin1String("(")) {
            ++m_k;
            const Valor v = suma();
            ++m_k; // ")"
            return v;
        }
        return hoja(m_t[m_k++]);
    }
    Valor hoja(const QString &t) const
    {
        Valor v;
        auto entero = [&](const std::optional<qint64> &x) {
            v.nulo = !x;
            v.i = x.value_or(0);
        };
        auto decimal = [&](const std::optional<double> &x) {
            v.nulo = !x;
            v.entero = false;
            v.d = x.value_or(0);
        };
        if (t == QLatin1String("NULL"))
            v.nulo = true;
        else if (t == QLatin1String("I1"))
            entero(m_f.i1);
        else if (t == QLatin1String("I2"))
            entero(m_f.i2);
        else if (t == QLatin1String("N"))
            entero(m_f.n);
        else if (t == QLatin1String("D1"))
            decimal(m_f.d1);
        else if (t == QLatin1String("D2"))
            decimal(m_f.d2);
        else if (t.contains(QLatin1Char('.')))
            decimal(t.toDouble());
        else
            entero(t.toLongLong());
        return v;
    }
    static Valor aplicar(const QString &op, const Valor &a, const Valor &b)
    {
        Valor r;
        r.entero = a.entero && b.entero;
        if ((op == QLatin1String("/") || op == QLatin1String("%")) && !r.entero)
            throw Descartada{};
        if (!b.nulo && (op == QLatin1String("/") || op == QLatin1String("%")) && b.i == 0)
            throw Descartada{};
        if (a.nulo || b.nulo) {
            r.nulo = true;
            return r;
        }
        if (r.entero) {
            if (op == QLatin1String("+"))
                r.i = a.i + b.i;
            else if (op == QLatin1String("-"))
                r.i = a.i - b.i;
            else if (op == QLatin1String("*"))
                r.i = a.i * b.i;
            else if (op == QLatin1String("/"))
                r.i = a.i / b.i; // toward zero, as the server divides ints
            else
                r.i = a.i % b.i; // the dividend's sign, as the server
            if (r.i > 2147483647LL || r.i < -2147483648LL)
                throw Descartada{};
            return r;
        }
        const double x = a.numero(), y = b.numero();
        r.d = op == QLatin1String("+") ? x + y : op == QLatin1String("-") ? x - y : x * y;
        return r;
    }

    const QStringList &m_t;
    const Fila &m_f;
    int m_k = 0;
};

// ---------------------------------------------------------------- generator

// A random expression as its tokens: operands (literals, NULL, columns),
// binary operators, unary minus and parentheses; `hojas` operands at most.
class Generador {
public:
    explicit Generador(quint32 semilla) : m_r(semilla) {}
    QStringList expresion()
    {
        QStringList t;
        m_hojas = 2 + int(m_r.bounded(5)); // 2..6 operands keep ints within the server's int
        termino(t, 0);
        return t;
    }

private:
    void termino(QStringList &t, int profundidad)
    {
        operando(t, profundidad);
        while (m_hojas > 0 && m_r.bounded(4) != 0) {
            static const char *ops[] = {"+", "-", "*", "/", "%", "+", "*", "-"};
            t << QString::fromLatin1(ops[m_r.bounded(8)]);
            operando(t, profundidad);
        }
    }
    void operando(QStringList &t, int profundidad)
    {
        if (m_r.bounded(6) == 0)
            t << QStringLiteral("-");
        if (profundidad < 3 && m_hojas > 1 && m_r.bounded(4) == 0) {
            t << QStringLiteral("(");
            termino(t, profundidad + 1);
            t << QStringLiteral(")");
            return;
        }
        --m_hojas;
        static const char *hojas[] = {"I1", "I2", "D1", "D2", "N", "NULL", "2.5", "0.75", "12.25"};
        const int k = int(m_r.bounded(14));
        t << (k < 9 ? QString::fromLatin1(hojas[k]) : QString::number(int(m_r.bounded(21))));
    }
    QRandomGenerator m_r;
    int m_hojas = 0;
};

class Aritmetica : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(entorno.preparado());
        ASSERT_TRUE(db.EjecutaConsultaSQL(QStringLiteral("BEGIN TRANSACTION")));
    }
    void TearDown() override { db.EjecutaConsultaSQL(QStringLiteral("ROLLBACK TRANSACTION")); }
    QStringList filas(const QString &sql)
    {
        ado::Recordset rs;
        EXPECT_TRUE(db.EjecutaConsultaSQL(sql, nullptr, &rs)) << sql.toStdString() << ": " << error().toStdString();
        return datatest::rowsOf(rs);
    }
    QString error() const { return db.gCnn.Errors().Count() ? db.gCnn.Errors()[0].Description : QString(); }
    long cambiadas(const QString &sql)
    {
        long n = -1;
        EXPECT_TRUE(db.EjecutaConsultaSQL(sql, &n)) << sql.toStdString() << ": " << error().toStdString();
        return n;
    }

    testsupport::EntornoDemo entorno;
    platform::ScriptedMessages msgs;
    DB_Dll &db = DB_Dll::Main();
};

TEST_F(Aritmetica, RandomExpressionsAgreeWithTheServersRules)
{
    ASSERT_TRUE(db.EjecutaConsultaSQL(
        QStringLiteral("CREATE TABLE RP_NUMEROS (ID INT, I1 INT, I2 INT, D1 DECIMAL(10,2), D2 DECIMAL(10,2), N INT)")));
    for (const Fila &f : kFilas)
        ASSERT_TRUE(db.EjecutaConsultaSQL(QStringLiteral("INSERT INTO RP_NUMEROS (ID, I1, I2, D1, D2, N) VALUES "
                                                         "(%1, %2, %3, %4, %5, NULL)")
                                              .arg(f.id)
                                              .arg(*f.i1)
                                              .arg(*f.i2)
                                              .arg(*f.d1)
                                              .arg(*f.d2)));
    Generador gen(20261213);
    int comparadas = 0;
    for (int caso = 0; caso < 600; ++caso) {
        const QStringList tokens = gen.expresion();
        QList<Valor> esperados;
        try {
            for (const Fila &f : kFilas)
                esperados << Evaluador(tokens, f).total();
        } catch (const Descartada &) {
            continue;
        }
        const QString expr = tokens.join(QLatin1Char(' '));
        const QStringList rows =
            filas(QStringLiteral("SELECT ID, ") + expr + QStringLiteral(" FROM RP_NUMEROS ORDER BY ID"));
        ASSERT_EQ(rows.size(), 3) << expr.toStdString();
        for (int k = 0; k < 3; ++k) {
            const QString got = rows[k].section(QLatin1Char('|'), 1);
            const Valor &e = esperados[k];
            const std::string where = expr.toStdString() + " (row " + std::to_string(k + 1) + ")";
            if (e.nulo) {
                EXPECT_TRUE(got.isEmpty()) << where << " gave " << got.toStdString();
                continue;
            }
            bool ok = false;
            const double g = got.toDouble(&ok);
            ASSERT_TRUE(ok) << where << " gave " << got.toStdString();
            if (e.entero)
                EXPECT_EQ(got, QString::number(e.i)) << where;
            else
                EXPECT_NEAR(g, e.d, 1e-9 * std::max(1.0, std::fabs(e.d))) << where;
        }
        ++comparadas;
    }
    EXPECT_GT(comparadas, 300); // the generator's cases are mostly ones the server runs
}

TEST_F(Aritmetica, StatementsGiveTheServersAnswers)
{
    struct Caso {
        const char *sql;
        QStringList filas;
    };
    const Caso casos[] = {
        {"SELECT 1 + 2 * 3", {"7"}},
        {"SELECT 10 + 6 / 3 * 2", {"14"}},
        {"SELECT 10 - 6 / 4 * 2 + 7 % 4", {"11"}},
        {"SELECT 2 * 3 + 4 * 5, (2 + 3) * 4, -2 * -3 + 1", {"26|20|7"}},
        {"SELECT 'a' + 'b' + 'c', 1 + '2', 'x' + NULL", {"abc|3|"}},
        {"SELECT 1 + 2 * 3 AS n, 4 + 5 * 6 m", {"7|34"}},
        {"SELECT COUNT(*) FROM MV_CPTE WHERE TOTAL + 1 * 0 > 0", {"4374"}},
        {"SELECT ROUND(SUM(CANTIDAD * PRECIO + CANTIDAD * COSTO), 2) FROM MV_CPTE_ITEMS", {"798614473.55"}},
        {"SELECT CASE WHEN 1 + 1 * 2 = 3 THEN 'si' ELSE 'no' END", {"si"}},
        {"SELECT (SELECT 1 + 2 * 3) + 1 * 2", {"9"}},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(filas(QString::fromUtf8(c.sql)), c.filas) << c.sql;
    // the text column joined: its own value read back
    const QStringList desc = filas(QStringLiteral("SELECT DESCRIPABREV FROM MA_ARTICULOS WHERE IdArticulo = '100001'"));
    ASSERT_EQ(desc.size(), 1);
    EXPECT_EQ(filas(QStringLiteral("SELECT IdArticulo + ' ' + DESCRIPABREV + '*' FROM MA_ARTICULOS WHERE IdArticulo = "
                                   "'100001' AND 2 + 2 * 2 = 6")),
              QStringList{QStringLiteral("100001 ") + desc[0] + QStringLiteral("*")});
}

TEST_F(Aritmetica, UpdatesStoreTheServersValues)
{
    EXPECT_EQ(cambiadas(QStringLiteral("UPDATE MA_ARTICULOS SET PRECIO1 = 664.47 WHERE IdArticulo = '100001'")), 1);
    EXPECT_EQ(cambiadas(QStringLiteral("UPDATE MA_ARTICULOS SET PRECIO2 = PRECIO1 + PRECIO1 * 0.10 WHERE IdArticulo = "
                                       "'100001'")),
              1);
    EXPECT_EQ(filas(QStringLiteral("SELECT ROUND(PRECIO2, 3) FROM MA_ARTICULOS WHERE IdArticulo = '100001'")),
              QStringList{QStringLiteral("730.917")});
    EXPECT_EQ(cambiadas(QStringLiteral("UPDATE MA_ARTICULOS SET COSTO = 10 + 6 / 3 * 2, PRECIO3 = 2 * (1 + 2) - 1 "
                                       "WHERE IdArticulo IN ('100001', '100002')")),
              2);
    EXPECT_EQ(filas(QStringLiteral("SELECT COSTO, PRECIO3 FROM MA_ARTICULOS WHERE IdArticulo IN ('100001', '100002') "
                                   "ORDER BY IdArticulo")),
              (QStringList{QStringLiteral("14|5"), QStringLiteral("14|5")}));
    // a condition with a product in its sum selects the rows the server selects
    EXPECT_EQ(cambiadas(QStringLiteral("UPDATE MA_ARTICULOS SET PRESENTACION = 'P' WHERE PRECIO1 + 1 * 0 = 664.47")),
              1);
}

} // namespace
