/*
 * Tests a ReportControl that records what is written to it instead of producing a report. Each
 * test writes properties, indexed formulas, sort fields, parameters, logons or method calls to a
 * RecordingReportControl and reads them back through its getters, through request(), or through
 * the runs, writes and recorded lists it keeps. Refused writes are checked in one table-driven
 * suite that expects a false return, an error number and a non-empty error text.
 */
#include "EngineTestSupport.h"
#include "RecordingReportControl.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Names are expected to match regardless of case: "printfilename" is written, "PRINTFILETYPE" is
// read back. request() carries the written values, for example printFileName.
TEST(ReportControl, PropertiesByNumberAndNameKeepTheirValues)
{
    RecordingReportControl c;
    EXPECT_TRUE(c.setProperty(reportprop::ReportFileName, QStringLiteral("/p/RPTS_CORVAXIS/CorvaxG.RPT")));
    EXPECT_TRUE(c.setProperty(reportprop::SelectionFormula, QStringLiteral("{VT_Corvax.CUENTA}='c1'")));
    EXPECT_TRUE(c.setPropertyByName(QStringLiteral("printfilename"), QStringLiteral("/tmp/143005.RPT")));
    EXPECT_TRUE(c.setPropertyByName(QStringLiteral("PrintFileType"), 7));
    EXPECT_TRUE(c.setDestination(2));
    EXPECT_EQ(c.propertyByName(QStringLiteral("ReportFileName")).toString(),
              QStringLiteral("/p/RPTS_CORVAXIS/CorvaxG.RPT"));
    EXPECT_EQ(c.property(reportprop::SelectionFormula).toString(), QStringLiteral("{VT_Corvax.CUENTA}='c1'"));
    EXPECT_EQ(c.propertyByName(QStringLiteral("PRINTFILETYPE")).toInt(), 7);
    EXPECT_EQ(c.destination(), 2);
    EXPECT_EQ(c.request().printFileName, QStringLiteral("/tmp/143005.RPT"));
}

// Positions 0 to 33 are written, with position 2 left empty. formulas keeps all 34 slots, but
// formulaList() skips the empty one and gives 33. Writing position 2 later brings the list to 34
// and leaves position 0 as it was.
TEST(ReportControl, FormulasSortFieldsAndParametersByPosition)
{
    RecordingReportControl c;
    for (int i = 0; i < 34; ++i)
        ASSERT_TRUE(c.setFormula(i, i == 2 ? QString() : QStringLiteral("F%1=%1").arg(i)));
    ASSERT_TRUE(c.setSortField(0, QString()));
    ASSERT_TRUE(c.setSortField(1, QString()));
    ASSERT_TRUE(c.setParameterField(0, QStringLiteral("@FHD;01/03/2024;TRUE")));
    EXPECT_EQ(c.indexedProperty(reportprop::Formulas, 33).toString(), QStringLiteral("F33=33"));
    EXPECT_EQ(c.request().formulas.size(), 34);
    EXPECT_EQ(c.request().formulaList().size(), 33); // the empty one is left out of the list
    EXPECT_EQ(c.request().sortFields.size(), 2);
    EXPECT_EQ(c.indexedProperty(reportprop::ParameterFields, 0).toString(), QStringLiteral("@FHD;01/03/2024;TRUE"));
    // A later write keeps what was set and not set again.
    ASSERT_TRUE(c.setFormula(2, QStringLiteral("X=1")));
    EXPECT_EQ(c.indexedProperty(reportprop::Formulas, 0).toString(), QStringLiteral("F0=0"));
    EXPECT_EQ(c.indexedProperty(reportprop::Formulas, 2).toString(), QStringLiteral("X=1"));
    EXPECT_EQ(c.request().formulaList().size(), 34);
}

// SubreportToChange chooses which logon entry the later Logon writes go to. "Detalle" receives the
// user name VENDEDOR. Setting it back to an empty string sends writes to the main report again,
// which is keyed by an empty QString in logons. When Connect text is set, logonText() returns it
// unchanged.
TEST(ReportControl, LogonPerSubReportAndBackToMain)
{
    RecordingReportControl c;
    ASSERT_TRUE(c.setProperty(reportprop::Connect, QStringLiteral("DSN=CORVIX_DEMO; UID=ADMIN; PWD=admin")));
    ASSERT_TRUE(c.setProperty(reportprop::LogonDataSource, QStringLiteral("CORVIX_DEMO")));
    ASSERT_TRUE(c.setProperty(reportprop::SubreportToChange, QStringLiteral("Detalle")));
    ASSERT_TRUE(c.setProperty(reportprop::LogonUserName, QStringLiteral("VENDEDOR")));
    ASSERT_TRUE(c.setProperty(reportprop::SubreportToChange, QString()));
    ASSERT_TRUE(c.run());
    ASSERT_EQ(c.runs.size(), 1);
    const ReportRequest r = c.runs.first();
    EXPECT_EQ(r.logonText(), QStringLiteral("DSN=CORVIX_DEMO; UID=ADMIN; PWD=admin"));
    EXPECT_EQ(r.logons.value(QStringLiteral("Detalle")).userName, QStringLiteral("VENDEDOR"));
    EXPECT_EQ(r.logons.value(QString()).dataSource, QStringLiteral("CORVIX_DEMO"));
    EXPECT_EQ(c.subreportToChange(), QString());
}

// With an empty connection text, logonText() joins the data source, user and password in the form
// "DSN=DB; UID=U; PWD=P".
TEST(ReportControl, LogonTextBuiltFromFieldsWhenNoConnectionText)
{
    ReportRequest r;
    r.logons[QString()] = ReportLogon{QString(), QStringLiteral("DB"), QStringLiteral("U"), QStringLiteral("P")};
    EXPECT_EQ(r.logonText(), QStringLiteral("DSN=DB; UID=U; PWD=P"));
}

// Window properties and PageClose are only recorded: their values and call counts can be read
// back, but they never start a run.
TEST(ReportControl, RecordedPropertiesAndMethodHaveNoEffect)
{
    RecordingReportControl c;
    EXPECT_TRUE(c.setProperty(reportprop::WindowState, 2));
    EXPECT_TRUE(c.setProperty(reportprop::WindowControls, true));
    EXPECT_TRUE(c.setProperty(reportprop::ProgressDialog, true));
    EXPECT_TRUE(c.callMethod(reportmethod::PageClose));
    EXPECT_EQ(c.recordedProperties().value(reportprop::WindowState).toInt(), 2);
    EXPECT_TRUE(c.recordedProperties().value(reportprop::ProgressDialog).toBool());
    EXPECT_EQ(c.methodCalls(reportmethod::PageClose), 1);
    EXPECT_TRUE(c.runs.isEmpty());
}

// One refused call per row. name labels the row in test names and in PrintTo, write makes the
// call, and number is the lastErrorNumber that call must leave behind.
struct BadWrite {
    const char *name;
    std::function<bool(ReportControl &)> write;
    int number;
};

class ReportControlErrors : public ::testing::TestWithParam<BadWrite> {};

TEST_P(ReportControlErrors, RefusedWithNumberAndDescription)
{
    RecordingReportControl c;
    EXPECT_FALSE(GetParam().write(c));
    EXPECT_EQ(c.lastErrorNumber(), GetParam().number);
    EXPECT_FALSE(c.lastErrorText().isEmpty());
}

const BadWrite kBad[] = {
    {"unknownName", [](ReportControl &c) { return c.setPropertyByName(QStringLiteral("NoExiste"), 1); },
     reporterror::UnknownProperty},
    {"unknownNumber", [](ReportControl &c) { return c.setProperty(999, 1); }, reporterror::UnknownProperty},
    {"badDestination", [](ReportControl &c) { return c.setDestination(7); }, reporterror::BadValue},
    {"badFileType",
     [](ReportControl &c) { return c.setPropertyByName(QStringLiteral("PrintFileType"), QStringLiteral("x")); },
     reporterror::BadValue},
    {"negativeFormulaPosition", [](ReportControl &c) { return c.setFormula(-1, QStringLiteral("A=1")); },
     reporterror::BadValue},
    {"unknownMethod", [](ReportControl &c) { return c.callMethod(5); }, reporterror::UnknownProperty},
};

// Lets gtest print a row by its name instead of dumping its bytes.
void PrintTo(const BadWrite &row, std::ostream *os)
{
    *os << row.name;
}

// Test names are taken from each row's name, so the names must stay unique and valid as
// identifiers.
INSTANTIATE_TEST_SUITE_P(Table, ReportControlErrors, ::testing::ValuesIn(kBad),
                         [](const auto &info) { return std::string(info.param.name); });

// Reading an unknown name returns an invalid QVariant and leaves UnknownProperty as the last
// error.
TEST(ReportControl, ReadOfUnknownNameGivesEmptyValueAndError)
{
    RecordingReportControl c;
    EXPECT_FALSE(c.propertyByName(QStringLiteral("Nada")).isValid());
    EXPECT_EQ(c.lastErrorNumber(), reporterror::UnknownProperty);
}

// A non-zero failNumber makes run() fail with that number and failText. Once it is reset to 0,
// run() succeeds and clears the error number. The failed run is still recorded in runs, which is
// why the count is 2.
TEST(ReportControl, FailingRunReportsThroughErrorPath)
{
    RecordingReportControl c;
    c.failNumber = reporterror::ReportNotFound;
    c.failText = QStringLiteral("No se encontró el Reporte: ");
    EXPECT_FALSE(c.run());
    EXPECT_EQ(c.lastErrorNumber(), reporterror::ReportNotFound);
    EXPECT_EQ(c.lastErrorText(), QStringLiteral("No se encontró el Reporte: "));
    c.failNumber = 0;
    EXPECT_TRUE(c.run());
    EXPECT_EQ(c.lastErrorNumber(), 0);
    EXPECT_EQ(c.runs.size(), 2);
}

// writes is a single ordered list. Properties appear by id, indexed writes carry their position,
// and method calls appear as the negated method number.
TEST(ReportControl, WritesAreRecordedInOrder)
{
    RecordingReportControl c;
    c.setDestination(1);
    c.setFormula(5, QStringLiteral("MonedaOrigen=0"));
    c.callMethod(reportmethod::PageClose);
    ASSERT_EQ(c.writes.size(), 3);
    EXPECT_EQ(c.writes.at(0).id, reportprop::Destination);
    EXPECT_EQ(c.writes.at(1).index, 5);
    EXPECT_EQ(c.writes.at(2).id, -reportmethod::PageClose);
}

} // namespace
