#pragma once
// Shared set-up of the toolbar tests: a temporary program folder, a known
// environment and command line, and the INI file of the toolbars.
#include "ModUtilVexBar.h"
#include "TestSupport.h"

#include <QByteArray>
#include <QMap>
#include <gtest/gtest.h>
#include <memory>

class ToolbarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char *name : {"USERNAME", "COMPUTERNAME", "KVD_DBNAME", "GDBNAME", "DBNAME"}) {
            m_guardado.insert(name, qgetenv(name));
            qunsetenv(name);
        }
        qputenv("USERNAME", "tester");
        m_carpeta = std::make_unique<testsupport::TempProgramFolder>(true);
        ModUtilVexBar::setLineaComando(QString());
        ModUtilVexBar::setCarpetaModulo(m_carpeta->path());
        ModUtilVexBar::registrarParserPares(nullptr);
    }
    void TearDown() override
    {
        ModUtilVexBar::restaurarLineaComando();
        ModUtilVexBar::setCarpetaModulo(QString());
        m_carpeta.reset();
        for (auto it = m_guardado.constBegin(); it != m_guardado.constEnd(); ++it) {
            if (it.value().isNull())
                qunsetenv(it.key());
            else
                qputenv(it.key(), it.value());
        }
    }
    // Writes the INI file of the toolbars in the program folder.
    void ini(const QByteArray &text) const { testsupport::writeAll(m_carpeta->file("TQ300xm.INI"), text); }
    QString carpeta() const { return m_carpeta->path(); }

    std::unique_ptr<testsupport::TempProgramFolder> m_carpeta;

private:
    QMap<const char *, QByteArray> m_guardado;
};
