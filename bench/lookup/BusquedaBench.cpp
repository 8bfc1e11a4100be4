// Typing a six-letter description into the article lookup, one keystroke at a
// time: each keystroke's statement plus the list fill, against the bare
// statement on the same connection, median of 15 runs. Target: at most 20 ms
// a keystroke.
//
//   bench_lookup [--size bench|default|small] [--runs 15] [--folder DIR]
//
// The database is made by rp_demodb in a temporary folder, or taken from
// DIR/db/CORVIX_DEMO.sqlite with --folder.
#include "BusquedaCodigo.h"
#include "ProgramFolder.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString tamano = QStringLiteral("bench");
    int corridas = 15;
    QString existente;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--size"))
            tamano = args[i + 1];
        else if (args[i] == QLatin1String("--runs"))
            corridas = qMax(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--folder"))
            existente = args[i + 1];
    }
    QTemporaryDir carpeta;
    if (existente.isEmpty()) {
        const QString db = carpeta.path() + QStringLiteral("/db");
        QDir().mkpath(db);
        std::printf("making the %s database...\n", qPrintable(tamano));
        const int rc = QProcess::execute(QStringLiteral(RP_BINARY_DIR "/bin/rp_demodb"),
                                         {QStringLiteral("--out"), db, QStringLiteral("--name"),
                                          QStringLiteral("CORVIX_DEMO"), QStringLiteral("--size"), tamano});
        if (rc != 0) {
            std::fprintf(stderr, "rp_demodb failed (%d)\n", rc);
            return 1;
        }
        existente = carpeta.path();
    }
    platform::setProgramFolder(existente);

    lookup::BusquedaCodigo b;
    b.setgConnString(QStringLiteral("PROVIDER=SQLOLEDB;Server=LOCAL;Database =CORVIX_DEMO;UId=a;Pwd=a;"));
    QString tabla = QStringLiteral("V_MA_ARTICULOS");
    b.BusquedaDisponible(tabla);
    if (!b.Conectado()) {
        std::fprintf(stderr, "no connection\n");
        return 1;
    }
    ado::Recordset cuenta = b.Conexion().Execute(QStringLiteral("SELECT COUNT(*) AS N FROM V_MA_ARTICULOS"));
    const long articulos = cuenta.Fields(0).Value().toLongLong();
    // A description of the middle of the table: its first six letters are typed.
    ado::Recordset medio =
        b.Conexion().Execute(QStringLiteral("SELECT DESCRIPCION FROM V_MA_ARTICULOS ORDER BY IdArticulo "
                                            "LIMIT 1 OFFSET ?"),
                             {qlonglong(articulos / 2)});
    QString palabra;
    for (const QChar c : medio.Fields(0).Value().toString())
        if (c.isLetter() && palabra.size() < 6)
            palabra += c;
    std::printf("%ld articles; typing \"%s\", %d runs\n", articulos, qPrintable(palabra), corridas);

    std::vector<std::vector<double>> control(palabra.size()), desnuda(palabra.size());
    std::vector<int> filas(palabra.size());
    for (int r = 0; r < corridas; ++r) {
        b.TxtBusqueda()->clear();
        for (int k = 1; k <= palabra.size(); ++k) {
            QElapsedTimer t;
            t.start();
            b.TxtBusqueda()->setText(palabra.left(k));
            control[k - 1].push_back(t.nsecsElapsed() / 1e6);
            filas[k - 1] = b.LstBusqueda()->count();
            const QString sql = b.ultimaSentencia();
            const QVariantList valores = b.ultimosValores();
            t.restart();
            ado::Recordset rs = b.Conexion().Execute(sql, valores);
            int n = 0;
            while (!rs.Eof()) {
                ++n;
                rs.MoveNext();
            }
            desnuda[k - 1].push_back(t.nsecsElapsed() / 1e6);
        }
    }
    bool dentro = true;
    std::printf("%-10s %6s %14s %14s\n", "typed", "rows", "lookup ms", "statement ms");
    for (int k = 0; k < palabra.size(); ++k) {
        const double m = mediana(control[k]);
        dentro = dentro && m <= 20.0;
        std::printf("%-10s %6d %14.2f %14.2f\n", qPrintable(palabra.left(k + 1)), filas[k], m, mediana(desnuda[k]));
    }
    std::printf("target: at most 20 ms a keystroke: %s\n", dentro ? "met" : "NOT met");
    return dentro ? 0 : 2;
}
