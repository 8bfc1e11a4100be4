#pragma once
// The report control: what the program sets on its report engine before a
// run and the blocking run itself, modelled on an outside report control.
//
// Properties are set by their number (ReportProp) or by their name; indexed
// properties (formulas, sort fields, parameter fields) take a position.
// Setting Action to 1 runs the report to the destination set before and
// returns when the report is produced; a failure comes back as an error
// number and description (lastErrorNumber(), lastErrorText()).
//
// The real engine (reportengine::ReportEngineControl) and the recording
// double (RecordingReportControl) both derive from ReportControl, which keeps
// the property values between runs.
#include <QDate>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace platform {

// Property numbers of the control.
namespace reportprop {
constexpr int ReportFileName = 3;
constexpr int SelectionFormula = 13;
constexpr int Action = 17;
constexpr int Connect = 20;
constexpr int Destination = 24;
constexpr int Formulas = 29;        // indexed
constexpr int SortFields = 30;      // indexed
constexpr int ParameterFields = 81; // indexed: "name;value;TRUE"
constexpr int LogonDataSource = 94;
constexpr int LogonUserName = 95;
constexpr int LogonPassword = 96;
constexpr int SubreportToChange = 108;
// Recorded, no effect on this engine.
constexpr int WindowState = 67;
constexpr int ProgressDialog = 124;
constexpr int WindowControls = 125;
} // namespace reportprop
// Method numbers.
namespace reportmethod {
constexpr int PageClose = 112; // recorded, no effect
}

// Error numbers the control reports.
namespace reporterror {
constexpr int UnknownProperty = 438;
constexpr int BadValue = 380;
constexpr int ReportNotFound = 20504;
constexpr int BadDefinition = 20505;
constexpr int FormulaError = 20515;
constexpr int DataError = 20599;
constexpr int LogonError = 20532;
constexpr int OutputError = 20545;
} // namespace reporterror

// The logon of one report (main report: empty sub-report name).
struct ReportLogon {
    QString connect;
    QString dataSource;
    QString userName;
    QString password;
};

// Everything one run hands to the engine: a snapshot of the properties.
struct ReportRequest {
    QString reportFileName;
    QString selectionFormula;
    QMap<int, QString> formulas; // position -> "Name=expression"
    QMap<int, QString> sortFields;
    QMap<int, QString> parameterFields;
    QMap<QString, ReportLogon> logons; // "" = main report, else sub-report name
    int destination = 0;               // 0 window, 1 printer, 2 file
    QString printFileName;
    int printFileType = 0;
    QString printerName;
    // Formula texts in position order (empty ones left out).
    QStringList formulaList() const;
    // The logon text of the main report ("DSN=..; UID=..; PWD=.."): the
    // connection text when set, else built from the logon fields.
    QString logonText() const;
};

class ReportControl {
public:
    ReportControl();
    virtual ~ReportControl();

    // ---- by number ----
    // False (and lastError...) when the property is unknown or the value
    // does not fit. Setting Action to 1 runs the report.
    bool setProperty(int id, const QVariant &value);
    bool setIndexedProperty(int id, int index, const QVariant &value);
    QVariant property(int id) const;
    QVariant indexedProperty(int id, int index) const;
    bool callMethod(int id);

    // ---- by name (without regard to case) ----
    bool setPropertyByName(const QString &name, const QVariant &value);
    // An invalid QVariant (and lastError...) for an unknown name.
    QVariant propertyByName(const QString &name);
    static int propertyNumber(const QString &name); // -1 when unknown

    // ---- conveniences ----
    bool setReportFileName(const QString &file) { return setProperty(reportprop::ReportFileName, file); }
    bool setSelectionFormula(const QString &f) { return setProperty(reportprop::SelectionFormula, f); }
    bool setFormula(int position, const QString &f) { return setIndexedProperty(reportprop::Formulas, position, f); }
    bool setSortField(int position, const QString &f)
    {
        return setIndexedProperty(reportprop::SortFields, position, f);
    }
    bool setParameterField(int position, const QString &p)
    {
        return setIndexedProperty(reportprop::ParameterFields, position, p);
    }
    bool setDestination(int d) { return setProperty(reportprop::Destination, d); }
    int destination() const { return m_request.destination; }
    bool run() { return setProperty(reportprop::Action, 1); }

    int lastErrorNumber() const { return m_errorNumber; }
    QString lastErrorText() const { return m_errorText; }

    // The current property values as a run would see them.
    ReportRequest request() const { return m_request; }
    QString subreportToChange() const { return m_subreport; }
    // Recorded values of the properties that have no effect.
    QMap<int, QVariant> recordedProperties() const { return m_recorded; }
    int methodCalls(int id) const { return m_methodCalls.value(id); }

protected:
    // Produces the report; false with *number and *text on failure.
    virtual bool execute(const ReportRequest &request, int *number, QString *text) = 0;
    // Every successful property write (tests record them).
    virtual void propertyWritten(int id, int index, const QVariant &value);
    bool fail(int number, const QString &text);

private:
    ReportLogon &currentLogon();
    ReportRequest m_request;
    QString m_subreport;
    QMap<int, QVariant> m_recorded;
    QMap<int, int> m_methodCalls;
    int m_errorNumber = 0;
    QString m_errorText;
};

} // namespace platform
