#include "PrintObject.h"

#include "ProgramFolder.h"

#include <QFileInfo>

namespace platform {

namespace {
ReportFilePrinter *g_printer = nullptr;

QStringList nonEmpty(std::initializer_list<QString> texts)
{
    QStringList out;
    for (const QString &t : texts)
        if (!t.isEmpty())
            out.append(t);
    return out;
}
} // namespace

void setReportFilePrinter(ReportFilePrinter *printer)
{
    g_printer = printer;
}
ReportFilePrinter *reportFilePrinter()
{
    return g_printer;
}

void PrintObject::setFormulas(const QStringList &formulas, int start)
{
    m_formulas = formulas.mid(std::max(start, 0));
}

// A setting's name in its one spelling: the known names as the callers
// write them, any other name as first given.
QString PrintObject::settingName(const QString &name) const
{
    static const QStringList known{QStringLiteral("PrintFileName"), QStringLiteral("PrintFileType")};
    for (const QString &k : known)
        if (k.compare(name, Qt::CaseInsensitive) == 0)
            return k;
    for (auto it = m_settings.begin(); it != m_settings.end(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.key();
    return name;
}

void PrintObject::setSetting(const QString &name, const QVariant &value)
{
    m_settings.insert(settingName(name), value);
}

QVariant PrintObject::setting(const QString &name) const
{
    return m_settings.value(settingName(name));
}

QString PrintObject::resolveReportFile(const QString &reportFile) const
{
    const QString name = QString(reportFile.trimmed()).replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString base = m_programFolder.isEmpty() ? platform::programFolder() : m_programFolder;
    auto find = [&](const QString &n) {
        if (!QFileInfo(n).isAbsolute())
            return findNoCase(base, n);
        const QFileInfo fi(n);
        return findNoCase(fi.path(), fi.fileName());
    };
    QStringList candidates{find(name)};
    if (QFileInfo(name).suffix().isEmpty()) {
        candidates << find(name + QStringLiteral(".RPT"));
        if (!QFileInfo(name).isAbsolute())
            candidates << find(QStringLiteral("RPTS_CORVAXIS/") + name + QStringLiteral(".RPT"));
    }
    for (const QString &c : candidates)
        if (QFileInfo(c).isFile())
            return c;
    return candidates.first();
}

bool PrintObject::print(const QString &reportFile, const QStringList &sortFields, const QString &selectionFormula,
                        const QString &logon, const QString &formula1, const QString &formula2, const QString &formula3,
                        const QString &formula4, const QString &formula5, const QString &subReport1,
                        const QString &subReport2, const QString &subReport3)
{
    PrintJob job;
    job.reportFile = reportFile;
    job.resolvedFile = resolveReportFile(reportFile);
    job.sortFields = sortFields;
    job.selectionFormula = selectionFormula;
    job.logon = logon;
    job.formulaList = m_formulas;
    job.formulas = nonEmpty({formula1, formula2, formula3, formula4, formula5});
    job.subReports = nonEmpty({subReport1, subReport2, subReport3});
    job.destination = m_destination;
    job.printerName = m_printerName;
    job.printerDriver = m_printerDriver;
    job.printerPort = m_printerPort;
    job.option = m_option;
    job.settings = m_settings;
    job.programFolder = m_programFolder;
    m_lastError.clear();
    if (!g_printer) {
        m_lastError = QStringLiteral("No hay un motor de reportes disponible.");
        return false;
    }
    return g_printer->printReportFile(job, &m_lastError);
}

void PrintObject::finish(int code)
{
    m_lastFinishCode = code;
    if (g_printer)
        g_printer->finishPrinting(code);
}

PrintObject &printObject()
{
    static PrintObject instance;
    return instance;
}

} // namespace platform
