// The lost-connection policy, driven by a provider double that drops the
// link at a chosen statement and refuses a chosen number of reopenings.
#include "DataTestSupport.h"
#include "DbProvider.h"
#include "frmReconectar.h"

#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>

using datatest::FakeServices;
using datatest::TempDatabase;

namespace {

// The test and every DroppingProvider made by the fixture's factory share one LinkControl. Its
// counters therefore span reconnections, and a test can choose when the link breaks by setting
// these fields between calls.
struct LinkControl {
    int dropAtExecute = 0; // the execute call (counted from 1) that breaks the link; 0 none
    int dropEvery = 0;     // break the link on every execute while > 0 (decremented)
    int failOpens = 0;     // opens refused from now on (-1 always)
    // Counts each execute across all providers. dropNext sets dropAtExecute to this count plus
    // one.
    int executes = 0;
    // Counts each open attempt, refused ones included. Tests compare it before and after a call to
    // count the reconnection attempts.
    int opens = 0;
};

// Puts the scripted failures in front of the real provider (m_real from the delegating base).
// Calls that are not overridden here go straight through.
class DroppingProvider : public datatest::DelegatingProvider {
public:
    explicit DroppingProvider(LinkControl &c) : m_c(c) {}
    bool open(const QString &s, int t, ado::Error *err) override
    {
        ++m_c.opens;
        // Only a positive failOpens is decremented, so -1 never reaches zero and every open is
        // refused. With 14, the next 14 opens fail and the 15th reaches the real provider.
        if (m_c.failOpens != 0) {
            if (m_c.failOpens > 0)
                --m_c.failOpens;
            *err = ado::Error{ado::E_FAIL, 17, QStringLiteral("08001"),
                              QStringLiteral("El servidor no existe o se denegó el acceso."), QString()};
            return false;
        }
        return m_real->open(s, t, err);
    }
    // After a simulated drop this reports closed although the real connection is still open.
    // Nothing in this class clears m_lost.
    bool isOpen() const override { return !m_lost && m_real->isOpen(); }
    bool execute(const QString &sql, const QVariantList &p, ado::ExecResult *out, ado::Error *err) override
    {
        ++m_c.executes;
        // A drop fires at the chosen execute number, or on each execute while dropEvery is
        // positive. With dropEvery 3, the next three executes fail whatever dropAtExecute holds.
        if (m_c.executes == m_c.dropAtExecute || m_c.dropEvery > 0) {
            if (m_c.dropEvery > 0)
                --m_c.dropEvery;
            // The error carries the native number ado::kNativeLostLink.
            // StatementRunnerRepeatsAfterReconnect reads that number back from the connection's
            // error list.
            m_lost = true;
            *err = ado::Error{ado::E_FAIL, ado::kNativeLostLink, QStringLiteral("08S01"),
                              QStringLiteral("Error general de red. Compruebe la documentación de red."), QString()};
            return false;
        }
        return m_real->execute(sql, p, out, err);
    }

private:
    LinkControl &m_c;
    bool m_lost = false;
};

// Members are built in declaration order, so the three hooks are in place before the constructor
// body calls openMain. They are undone in reverse order after ~Fixture calls resetShared.
struct Fixture {
    FakeServices services;
    TempDatabase tdb;
    LinkControl link;
    platform::ScriptedMessages msgs;
    // the provider double and no pause between reconnections, for this
    // fixture only (the pause's value at rest is the program's 500 ms)
    testsupport::Gancho<ado::ProviderFactory> fabrica{
        &ado::setProviderFactory, [this](const QString &) { return std::make_unique<DroppingProvider>(link); }};
    testsupport::Gancho<int> pausa{&DB_Dll::setReconnectPauseMs, 0, 500};
    // No modal handler by default. Tests that reach the reconnect window install one with cambiar
    // to watch and drive it.
    testsupport::Gancho<platform::ModalHandler> modal{&platform::setModalHandler, {}};
    DB_Dll *db = nullptr;
    Fixture()
    {
        db = &tdb.openMain();
        // This server name is what shows up as "(LOCAL)" and "Servidor LOCAL" in the two expected
        // question texts.
        db->gServidor = QStringLiteral("LOCAL");
    }
    ~Fixture() { DB_Dll::resetShared(); }
    // the next execute breaks the link
    void dropNext() { link.dropAtExecute = link.executes + 1; }
};

// The exact question AbrirRecordset's path puts up. lookupQuestion is the one the statement runner
// and ExisteEnTabla put up.
const QString kLossQuestion = QStringLiteral("SE PERDIÓ LA CONEXION CON EL SERVIDOR. (LOCAL) \r\n\r\n¿Querés que "
                                             "intentemos reconectar (Sí) \r\no cerrar la aplicación (No)?");

QString lookupQuestion()
{
    return QStringLiteral("\r\n\r\n\r\nSe perdio la conexion con la base de datos PRUEBA\r\n Servidor LOCAL\r\n\r\n"
                          "Elija SI para reintentar conectarse\r\nElija NO para cerrar la aplicacion\r\n\r\n\r\n");
}

TEST(LostConnection, SilentReconnectOpensTheRecordset)
{
    Fixture f;
    f.db->setTiempoEspera(45);
    // Each round drops the link on the very next execute and reopens silently, and no message ever
    // appears. The three rounds show that the silent reconnect is not used up by an earlier one.
    for (int round = 0; round < 3; ++round) { // the counter goes back to 0 each time
        f.dropNext();
        ado::Recordset rs;
        ASSERT_TRUE(f.db->AbrirRecordset(QStringLiteral("SELECT * FROM MA_CLIENTES"), rs));
        EXPECT_EQ(rs.RecordCount(), 3);
    }
    EXPECT_EQ(f.msgs.count(), 0);
    // The 45 set before the loss must be applied again to the reopened connection.
    EXPECT_EQ(f.db->gCnn.CommandTimeout(), 45); // start-up's time-out survives the reconnect
    EXPECT_TRUE(f.db->gOpenFlag);
}

TEST(LostConnection, QuestionNoEndsTheProgram)
{
    Fixture f;
    f.dropNext();
    // With every open refused, the silent reconnect fails and the question appears. Answering No
    // calls the services' end, counted in services.ended.
    f.link.failOpens = -1;
    f.msgs.answers({vb::vbNo});
    ado::Recordset rs;
    EXPECT_FALSE(f.db->AbrirRecordset(QStringLiteral("SELECT * FROM MA_CLIENTES"), rs));
    ASSERT_EQ(f.msgs.count(), 1);
    EXPECT_EQ(f.msgs.last().text, kLossQuestion);
    EXPECT_EQ(f.msgs.last().title, QStringLiteral("Conexión a la base de datos"));
    EXPECT_EQ(f.msgs.last().style, 20);
    EXPECT_EQ(f.services.ended, 1);
}

// Records the reconnect window's state once per distinct progress value, because the handler can
// run several times at the same value.
struct WindowLog {
    QList<int> progress;
    QList<bool> reintentarEnabled;
    QString label;
    int calls = 0;
};

TEST(LostConnection, ReconnectWindowCyclesUntilTheServerIsBack)
{
    Fixture f;
    f.dropNext();
    f.link.failOpens = 14; // the silent reconnect, a first cycle of 10, then 3 more attempts
    f.msgs.answers({vb::vbYes});
    WindowLog log;
    f.modal.cambiar([&](QDialog *d) {
        auto *w = qobject_cast<frmReconectar *>(d);
        ++log.calls;
        log.label = w->lblMensaje->text();
        // Only changes are appended. A new entry starts when the progress moves, including the
        // return to 0 at a new cycle.
        if (log.progress.isEmpty() || log.progress.last() != w->prgIntentos->value()) {
            log.progress.append(w->prgIntentos->value());
            log.reintentarEnabled.append(w->CmdReintentar->isEnabled());
        }
        // The window must be shown without being modal.
        EXPECT_FALSE(w->isModal());
        return 0;
    });
    ado::Recordset rs;
    ASSERT_TRUE(f.db->AbrirRecordset(QStringLiteral("SELECT * FROM MA_CLIENTES"), rs));
    EXPECT_EQ(rs.RecordCount(), 3);
    EXPECT_EQ(log.label, QStringLiteral("Intentando reconectar con el servidor...\r\nAbrirRecordset"));
    // The ten refusals of the first cycle take the bar from 0 to 100. The second cycle restarts at
    // 0 and has reached 40 when the open succeeds.
    const QList<int> expected = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 0, 10, 20, 30, 40};
    EXPECT_EQ(log.progress, expected);
    for (int i = 0; i < log.progress.size(); ++i) {
        // Entries at 0 are skipped. Among the others, Reintentar is enabled only at 100, when a
        // cycle has run out.
        if (log.progress[i] > 0) {
            EXPECT_EQ(log.reintentarEnabled[i], log.progress[i] == 100) << i;
        }
    }
    // After a successful reconnect the shared window is hidden again.
    EXPECT_FALSE(frmReconectar::instance().isVisible());
    EXPECT_EQ(f.services.ended, 0);
}

TEST(LostConnection, CerrarSistemaAndReintentar)
{
    Fixture f;
    f.dropNext();
    f.link.failOpens = -1;
    f.msgs.answers({vb::vbYes});
    int calls = 0;
    int cycles = 0;
    f.modal.cambiar([&](QDialog *d) {
        auto *w = qobject_cast<frmReconectar *>(d);
        ++calls;
        // A progress of 0 marks a cycle's start, so cycles counts how many began.
        if (w->prgIntentos->value() == 0)
            ++cycles;
        // The fourth handler call falls inside the first cycle. Clicking Reintentar there restarts
        // at 0, making the second cycle.
        if (calls == 4)
            w->CmdReintentar->click(); // a new cycle before the first ends
        // Cancelar in the second cycle ends the program, which services.ended checks.
        if (cycles == 2 && w->prgIntentos->value() == 10)
            w->cmdCancelar->click();
        return 0;
    });
    ado::Recordset rs;
    EXPECT_FALSE(f.db->AbrirRecordset(QStringLiteral("SELECT * FROM MA_CLIENTES"), rs));
    EXPECT_EQ(cycles, 2);
    EXPECT_EQ(f.services.ended, 1);
    EXPECT_FALSE(frmReconectar::instance().isVisible());
}

TEST(LostConnection, StatementRunnerRepeatsAfterReconnect)
{
    Fixture f;
    f.dropNext();
    // A single drop: the runner reconnects and repeats the INSERT, so exactly one row lands in
    // T_LOG.
    EXPECT_TRUE(f.db->EjecutaConsultaSQL(QStringLiteral("INSERT INTO T_LOG (Texto) VALUES ('a')")));
    EXPECT_EQ(datatest::sqliteValue(f.tdb.file(), QStringLiteral("SELECT COUNT(*) FROM T_LOG")), QStringLiteral("1"));
    EXPECT_EQ(f.msgs.count(), 0);
    // broken three times in one call: given up, told to the caller
    f.link.dropEvery = 3;
    EXPECT_FALSE(f.db->EjecutaConsultaSQL(QStringLiteral("INSERT INTO T_LOG (Texto) VALUES ('b')")));
    // The lost-link error stays on the connection for the caller to read.
    ASSERT_GE(f.db->gCnn.Errors().Count(), 1);
    EXPECT_EQ(f.db->gCnn.Errors()[0].NativeError, ado::kNativeLostLink);
    EXPECT_EQ(f.msgs.count(), 0);
    // a transaction command is never repeated
    f.dropNext();
    // One drop on BEGIN TRANSACTION makes the call return false, since it is not run again after
    // the reconnect.
    EXPECT_FALSE(f.db->EjecutaConsultaSQL(QStringLiteral("BEGIN TRANSACTION")));
}

TEST(LostConnection, StatementRunnerAsksAfterTheFourthFailure)
{
    Fixture f;
    f.dropNext();
    f.link.failOpens = -1;
    // Yes to the first question buys one more attempt. No after it ends the program.
    f.msgs.answers({vb::vbYes, vb::vbNo});
    const int opensBefore = f.link.opens;
    EXPECT_FALSE(f.db->EjecutaConsultaSQL(QStringLiteral("INSERT INTO T_LOG (Texto) VALUES ('a')")));
    ASSERT_EQ(f.msgs.count(), 2);
    EXPECT_EQ(f.msgs.messages[0].text, lookupQuestion());
    EXPECT_EQ(f.msgs.messages[0].title, QStringLiteral("AVISO AL OPERADOR"));
    EXPECT_EQ(f.msgs.messages[0].style, 20);
    EXPECT_EQ(f.link.opens - opensBefore, 5); // four failures, the question, Yes, a fifth, No
    EXPECT_EQ(f.services.ended, 1);
}

TEST(LostConnection, LookupLoops)
{
    Fixture f;
    // back at once: the lookup is repeated
    f.dropNext();
    // The table, value and column are looked up once more after the silent reconnect, and it is
    // found.
    EXPECT_TRUE(f.db->ExisteEnTabla(QStringLiteral("MA_CLIENTES"), QStringLiteral("C1"), QStringLiteral("IdCliente"),
                                    nullptr, 8));
    EXPECT_EQ(f.msgs.count(), 0);
    // server down: the question at once, No ends the program
    f.dropNext();
    f.link.failOpens = -1;
    f.msgs.answers({vb::vbNo});
    EXPECT_FALSE(f.db->ExisteEnTabla(QStringLiteral("MA_CLIENTES"), QStringLiteral("C1"), QStringLiteral("IdCliente"),
                                     nullptr, 8));
    ASSERT_EQ(f.msgs.count(), 1);
    EXPECT_EQ(f.msgs.last().text, lookupQuestion());
    EXPECT_EQ(f.services.ended, 1);
}

TEST(LostConnection, OtherErrorsAreNotLosses)
{
    Fixture f;
    // vbAbort answers the ordinary error box for the missing table.
    f.msgs.answers({vb::vbAbort});
    ado::Recordset rs;
    const int opens = f.link.opens;
    EXPECT_FALSE(f.db->AbrirRecordset(QStringLiteral("SELECT * FROM NO_EXISTE"), rs));
    // The open count is unchanged, so the missing-table error did not start a reconnect.
    EXPECT_EQ(f.link.opens, opens); // no reconnect for an ordinary error
    EXPECT_EQ(f.msgs.count(), 1);
}

} // namespace
