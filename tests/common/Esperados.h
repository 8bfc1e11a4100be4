#pragma once
// Expected output kept as a text file beside the test: the lines produced are
// compared with the file's; with RP_ACTUALIZAR_ESPERADOS=1 the file is
// written instead (review the diff before committing it).
//
// When they differ, the failure shows the first differing lines with a few
// lines of context on each side, and the whole output is written beside the
// build (build-test/esperados-actuales/<path of the expected file under the
// sources>) so that `diff` or a merge tool can show the rest.
#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace testsupport {

// Where the output of a failing comparison is written: the expected file's
// path under the sources, moved under the build folder.
inline QString rutaDeLoObtenido(const QString &esperado)
{
    const QString fuentes = QDir(QStringLiteral(RP_SOURCE_DIR)).absolutePath();
    QString relativa = QDir(fuentes).relativeFilePath(QFileInfo(esperado).absoluteFilePath());
    if (relativa.startsWith(QLatin1String("..")))
        relativa = QFileInfo(esperado).fileName();
    return QStringLiteral(RP_BINARY_DIR "/esperados-actuales/") + relativa;
}

// The first difference between two lists of lines, as a unified diff of
// one hunk: `contexto` lines before it, then the differing lines of each
// side (up to `tramo` of each) until both agree again.
inline std::string primeraDiferencia(const QStringList &esperadas, const QStringList &obtenidas, int contexto = 3,
                                     int tramo = 12)
{
    const int n = std::min(esperadas.size(), obtenidas.size());
    int primera = 0;
    while (primera < n && esperadas[primera] == obtenidas[primera])
        ++primera;
    if (primera == n && esperadas.size() == obtenidas.size())
        return {};
    // Where the two sides meet again, looking a little ahead on each.
    int finEsperadas = std::min<int>(esperadas.size(), primera + tramo);
    int finObtenidas = std::min<int>(obtenidas.size(), primera + tramo);
    for (int i = primera; i < std::min<int>(esperadas.size(), primera + tramo); ++i) {
        const int j = obtenidas.indexOf(esperadas[i], primera);
        if (j >= 0 && j < primera + tramo) {
            finEsperadas = i;
            finObtenidas = j;
            break;
        }
    }
    std::ostringstream os;
    const int desde = std::max(0, primera - contexto);
    os << "first difference at line " << (primera + 1) << " (expected " << esperadas.size() << " lines, got "
       << obtenidas.size() << "):\n";
    os << "@@ -" << (desde + 1) << " +" << (desde + 1) << " @@\n";
    for (int i = desde; i < primera; ++i)
        os << "  " << esperadas[i].toStdString() << '\n';
    for (int i = primera; i < finEsperadas; ++i)
        os << "- " << esperadas[i].toStdString() << '\n';
    for (int j = primera; j < finObtenidas; ++j)
        os << "+ " << obtenidas[j].toStdString() << '\n';
    for (int i = finEsperadas; i < std::min<int>(esperadas.size(), finEsperadas + contexto); ++i)
        os << "  " << esperadas[i].toStdString() << '\n';
    return os.str();
}

inline void compararConArchivo(const QString &ruta, const QStringList &lineas)
{
    const QByteArray actual = (lineas.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    if (qEnvironmentVariableIsSet("RP_ACTUALIZAR_ESPERADOS")) {
        QDir().mkpath(QFileInfo(ruta).path());
        ASSERT_TRUE(writeAll(ruta, actual)) << ruta.toStdString();
        return;
    }
    // Blank lines count on both sides; only the end of the file's last line is no line.
    QStringList esperadas = QString::fromUtf8(readAll(ruta)).split(QLatin1Char('\n'));
    if (!esperadas.isEmpty() && esperadas.last().isEmpty())
        esperadas.removeLast();
    ASSERT_FALSE(esperadas.isEmpty()) << "no expected lines in " << ruta.toStdString();
    const std::string diferencia = primeraDiferencia(esperadas, lineas);
    if (diferencia.empty())
        return;
    const QString obtenido = rutaDeLoObtenido(ruta);
    QDir().mkpath(QFileInfo(obtenido).path());
    const bool escrito = writeAll(obtenido, actual);
    ADD_FAILURE() << "output differs from " << ruta.toStdString() << "\n"
                  << diferencia
                  << (escrito ? "whole output written to " + obtenido.toStdString()
                              : "could not write the output to " + obtenido.toStdString())
                  << "\n(diff the two files; RP_ACTUALIZAR_ESPERADOS=1 rewrites the expected file)";
}

} // namespace testsupport
