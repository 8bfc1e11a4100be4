// What each provider says it does beyond running statements, and the data
// layer following what the provider says, whatever its name.
#include "DataTestSupport.h"
#include "DbProvider.h"

#include <gtest/gtest.h>

using datatest::TempDatabase;

namespace {

TEST(ProviderCapabilities, EachProviderStatesWhatItDoes)
{
    using ado::Capability;
    const struct {
        const char *provider;
        std::unique_ptr<ado::DbProvider> (*crear)();
        ado::Capabilities flags;
    } casos[] = {
        {"SQLite", &ado::createSqliteProvider,
         Capability::GroupsRows | Capability::ReadsRowsDirectly | Capability::StoresDatesAsText},
        {"SQL Server", &ado::createSqlServerProvider, {}},
        {"Oracle", &ado::createOracleProvider, Capability::NeedsOracleDictionary},
    };
    for (const auto &c : casos)
        EXPECT_EQ(c.crear()->capabilities(), c.flags) << c.provider;
    ado::Connection sinAbrir;
    EXPECT_FALSE(sinAbrir.can(Capability::GroupsRows));
}

// The SQLite provider under another name, saying only what the test lets it
// say (read when asked, so a test changes it between calls).
class SinNombreConocido : public datatest::DelegatingProvider {
public:
    explicit SinNombreConocido(const ado::Capabilities &flags) : m_flags(flags) {}
    QString name() const override { return QStringLiteral("Doble"); }
    ado::Capabilities capabilities() const override { return m_flags; }

private:
    const ado::Capabilities &m_flags;
};

TEST(ProviderCapabilities, TheDataLayerFollowsTheFlagsNotTheName)
{
    datatest::FakeServices services;
    ado::Capabilities flags;
    testsupport::Gancho<ado::ProviderFactory> fabrica{
        &ado::setProviderFactory, [&flags](const QString &) { return std::make_unique<SinNombreConocido>(flags); }};
    TempDatabase tdb(QStringLiteral("CREATE TABLE V (K TEXT, N REAL);"
                                    "INSERT INTO V VALUES ('a', 1), ('a', 2), ('b', 5);"));
    DB_Dll &db = tdb.openMain();
    ASSERT_EQ(db.gCnn.State(), ado::adStateOpen);
    EXPECT_EQ(db.gCnn.providerName(), QStringLiteral("Doble"));

    // Grouping: left to the server's GROUP BY until the provider says it groups.
    ado::GroupRequest req;
    req.sql = QStringLiteral("SELECT K, N FROM V");
    req.keys = 1;
    req.sums = 1;
    req.table = QStringLiteral("RP_CAPACIDADES");
    QString error;
    EXPECT_EQ(db.GroupRows(req, &error), ado::GroupResult::Unsupported);
    flags = ado::Capability::GroupsRows;
    EXPECT_EQ(db.GroupRows(req, &error), ado::GroupResult::Done) << error.toStdString();
    ado::Recordset grupos = db.gCnn.Execute(QStringLiteral("SELECT g0, v0 FROM RP_CAPACIDADES ORDER BY g0"));
    EXPECT_EQ(datatest::rowsOf(grupos), QStringList({QStringLiteral("a|3"), QStringLiteral("b|5")}));
}

} // namespace
