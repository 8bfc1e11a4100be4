#pragma once
// Shared set-up of the toolbar tests: a temporary program folder as the
// module folder, a known station environment, no command line and the
// module's own pair parser, all for the test's scope; and the INI file of
// the toolbars.
#include "ModUtilVexBar.h"
#include "TestSupport.h"

#include <QByteArray>
#include <gtest/gtest.h>

class ToolbarTest : public ::testing::Test {
protected:
    // Writes the INI file of the toolbars in the program folder.
    void ini(const QByteArray &text) const { testsupport::writeAll(m_carpeta.file("TQ300xm.INI"), text); }
    QString carpeta() const { return m_carpeta.path(); }

    // The station: user "tester", no computer or database names; the login
    // names as the session has them (a test may change them).
    testsupport::VariableDeEntorno m_usuario{"USERNAME", "tester"};
    testsupport::VariableDeEntorno m_computadora{"COMPUTERNAME", QByteArray()};
    testsupport::VariableDeEntorno m_kvdDbName{"KVD_DBNAME", QByteArray()};
    testsupport::VariableDeEntorno m_gDbName{"GDBNAME", QByteArray()};
    testsupport::VariableDeEntorno m_dbName{"DBNAME", QByteArray()};
    testsupport::VariableDeEntorno m_user{"USER", qgetenv("USER")};
    testsupport::VariableDeEntorno m_logname{"LOGNAME", qgetenv("LOGNAME")};
    testsupport::TempProgramFolder m_carpeta{true};
    // An empty command line; at the end, the program's own again.
    testsupport::AlSalir m_lineaPropia{[] { ModUtilVexBar::restaurarLineaComando(); }};
    testsupport::Gancho<QString> m_linea{&ModUtilVexBar::setLineaComando, QString()};
    testsupport::Gancho<QString> m_modulo{&ModUtilVexBar::setCarpetaModulo, m_carpeta.path()};
    testsupport::Gancho<ModUtilVexBar::ParserPares> m_parser{&ModUtilVexBar::registrarParserPares, nullptr};
};
