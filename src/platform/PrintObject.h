#pragma once
// The print object: prints a report file through the report engine to the
// destination set before, with the printer, formulas and print settings it
// keeps between calls. One shared instance (printObject()).
//
// The report engine registers a ReportFilePrinter at start; tests register a
// RecordingReportFilePrinter (RecordingReportFilePrinter.h).
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace platform {

// Destination codes (the report control's numbers: 0 window, 1 printer,
// 2 file, 3 mail).
namespace printdest {
constexpr int Window = 0;
constexpr int Printer = 1;
constexpr int File = 2;
constexpr int Mail = 3;
} // namespace printdest

// Values of the print setting "PrintFileType".
namespace printfiletype {
constexpr int Rpt = 7;
constexpr int Rtf = 15;
constexpr int Html = 22;
constexpr int Xls = 25;
constexpr int Pdf = 31;
} // namespace printfiletype

// Everything one print hands to the report engine.
struct PrintJob {
    QString reportFile;   // as the caller named it
    QString resolvedFile; // the file found (see PrintObject::resolveReportFile)
    QStringList sortFields;
    QString selectionFormula;
    QString logon;           // "DSN=...; UID=...; PWD=..."
    QStringList formulaList; // the object's formula list (setFormulas)
    QStringList formulas;    // the call's formula values, empty ones left out
    QStringList subReports;  // the call's sub-report names, empty ones left out
    int destination = printdest::Window;
    QString printerName;
    QString printerDriver;
    QString printerPort;
    bool option = false;
    QMap<QString, QVariant> settings; // "PrintFileName", "PrintFileType", ...
    QString programFolder;
};

// What the report engine implements.
class ReportFilePrinter {
public:
    virtual ~ReportFilePrinter() = default;
    // Prints one report file before returning; false with *error on failure.
    virtual bool printReportFile(const PrintJob &job, QString *error) = 0;
    // The print object's closing call (30, 10), passed on.
    virtual void finishPrinting(int code) { Q_UNUSED(code); }
};
// Not owned; nullptr removes it.
void setReportFilePrinter(ReportFilePrinter *printer);
ReportFilePrinter *reportFilePrinter();

class PrintObject {
public:
    // Destination codes (read).
    int windowDestination() const { return printdest::Window; }
    int printerDestination() const { return printdest::Printer; }
    int exportDestination() const { return printdest::File; }
    int mailDestination() const { return printdest::Mail; }

    int destination() const { return m_destination; }
    void setDestination(int code) { m_destination = code; }

    QString programFolder() const { return m_programFolder; }
    void setProgramFolder(const QString &folder) { m_programFolder = folder; }

    void setPrinterName(const QString &name) { m_printerName = name; }
    void setPrinterDriver(const QString &driver) { m_printerDriver = driver; }
    void setPrinterPort(const QString &port) { m_printerPort = port; }
    QString printerName() const { return m_printerName; }
    QString printerDriver() const { return m_printerDriver; }
    QString printerPort() const { return m_printerPort; }

    // The formula list used by the following prints, from position `start`.
    void setFormulas(const QStringList &formulas, int start = 0);
    QStringList formulas() const { return m_formulas; }

    // The Boolean option set before journal prints (handed to the engine).
    void setOption(bool on) { m_option = on; }
    bool option() const { return m_option; }

    // Named print settings ("PrintFileName", "PrintFileType"), names without
    // regard to case (the job carries them in these spellings).
    void setSetting(const QString &name, const QVariant &value);
    QVariant setting(const QString &name) const;

    // Prints one report file to the current destination. Empty formula and
    // sub-report texts are left out. False (and lastError()) when no report
    // engine is registered or the engine fails (a missing file included).
    bool print(const QString &reportFile, const QStringList &sortFields, const QString &selectionFormula,
               const QString &logon, const QString &formula1 = QString(), const QString &formula2 = QString(),
               const QString &formula3 = QString(), const QString &formula4 = QString(),
               const QString &formula5 = QString(), const QString &subReport1 = QString(),
               const QString &subReport2 = QString(), const QString &subReport3 = QString());
    QString lastError() const { return m_lastError; }

    // Closing call (30 after a report request or a document's printing, 10
    // after a journal entry): ends the print session; the object keeps its
    // settings. Recorded in lastFinishCode().
    void finish(int code);
    int lastFinishCode() const { return m_lastFinishCode; }

    // The report file a name stands for: a path (absolute or relative to the
    // program folder) found without regard to case; when it does not exist
    // and has no extension, ".RPT" is tried, then the folder "RPTS_CORVAXIS".
    QString resolveReportFile(const QString &reportFile) const;

private:
    QString settingName(const QString &name) const;
    int m_destination = printdest::Window;
    QString m_programFolder;
    QString m_printerName, m_printerDriver, m_printerPort;
    QStringList m_formulas;
    bool m_option = false;
    QMap<QString, QVariant> m_settings;
    QString m_lastError;
    int m_lastFinishCode = 0;
};

// The shared instance.
PrintObject &printObject();

} // namespace platform
