#pragma once
// Expected output kept as a text file beside the test: the lines produced are
// compared with the file's; with RP_ACTUALIZAR_ESPERADOS=1 the file is
// written instead (review the diff before committing it).
#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <gtest/gtest.h>

namespace testsupport {

inline void compararConArchivo(const QString &ruta, const QStringList &lineas)
{
    const QByteArray actual = (lineas.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    if (qEnvironmentVariableIsSet("RP_ACTUALIZAR_ESPERADOS")) {
        QDir().mkpath(QFileInfo(ruta).path());
        ASSERT_TRUE(writeAll(ruta, actual)) << ruta.toStdString();
        return;
    }
    const QStringList esperadas = QString::fromUtf8(readAll(ruta)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(esperadas.isEmpty()) << "no expected lines in " << ruta.toStdString();
    EXPECT_EQ(lineas, esperadas) << "archivo " << ruta.toStdString();
}

} // namespace testsupport
