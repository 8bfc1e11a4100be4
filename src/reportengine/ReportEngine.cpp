#include "ReportEngine.h"

#include "DocumentReport.h"
#include "ReportBuilder.h"
#include "ReportData.h"
#include "ReportDefinition.h"
#include "ReportPreview.h"

#include "MsgBox.h"

#include <QScopeGuard>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace reportengine {

namespace err = platform::reporterror;

namespace {
bool failWith(int *number, QString *text, int n, const QString &t)
{
    *number = n;
    *text = t;
    return false;
}
} // namespace

bool produceReport(const platform::ReportRequest &request, RenderedReport *out, int *number, QString *text,
                   BuildPhases *phases)
{
    const QString file = findReportFile(request.reportFileName);
    if (file.isEmpty())
        return failWith(number, text, err::ReportNotFound,
                        QStringLiteral("No se encontró el Reporte: \r\n%1").arg(request.reportFileName));
    if (isDocumentDefinition(file))
        return produceDocument(request, file, out, number, text);
    ReportDefinition def;
    QString message;
    if (!loadReportDefinition(file, &def, &message))
        return failWith(number, text, err::BadDefinition, message);
    ReportBuilder builder(def);
    builder.setPhases(phases);
    BuildError be;
    if (!builder.setFormulas(request.formulaList(), &be)
        || !builder.setParameters(QStringList(request.parameterFields.values()), &be)
        || !builder.setSelection(request.selectionFormula, &be))
        return failWith(number, text, be.number, be.text);
    // Check the formulas before opening a connection.
    QString sql;
    QVariantList params;
    if (!builder.prepareQuery(&sql, &params, &be))
        return failWith(number, text, be.number, be.text);
    std::unique_ptr<ReportConnection> connection = reportDataProvider()->open(request.logonText(), &message);
    if (!connection)
        return failWith(number, text, err::LogonError,
                        message.isEmpty() ? QStringLiteral("No se pudo abrir la conexión del reporte") : message);
    if (!builder.build(connection.get(), out, &be))
        return failWith(number, text, be.number, be.text);
    return true;
}

namespace {
// The memory a long report freed, given back to the system: the parallel
// readers' and the builder's blocks would otherwise stay with the process
// (the allocator keeps them per thread), and each report would add to them.
// Only when the allocator holds that much free: trimming walks and releases
// every free page of every arena, a cost a short report would feel on its
// way to the screen.
void giveBackMemory()
{
#ifdef __GLIBC__
    constexpr size_t kWorthTrimming = 32u << 20;
    if (mallinfo2().fordblks >= kWorthTrimming)
        malloc_trim(0);
#endif
}
} // namespace

bool runReport(const platform::ReportRequest &request, int *number, QString *text)
{
    const auto trimmed = qScopeGuard(giveBackMemory);
    RenderedReport report;
    if (!produceReport(request, &report, number, text))
        return false;
    giveBackMemory();

    QString message;
    switch (request.destination) {
    case 0: {
        ReportPreview preview(report);
        platform::execModal(&preview);
        return true;
    }
    case 1:
        if (!printWithDialog(report, request.printerName, nullptr, &message) && !message.isEmpty())
            return failWith(number, text, err::OutputError, message);
        return true;
    default: break;
    }
    if (request.printFileName.trimmed().isEmpty())
        return failWith(number, text, err::OutputError, QStringLiteral("Falta el nombre del archivo de exportación"));
    bool ok = false;
    if (request.printFileType == 7)
        ok = writeExportFile(report, request.printFileName, &message);
    else if (request.printFileType == 31)
        ok = writeReportPdf(report, request.printFileName, &message);
    else
        message = QStringLiteral("Tipo de archivo de exportación no admitido: %1").arg(request.printFileType);
    return ok ? true : failWith(number, text, err::OutputError, message);
}

bool ReportEngineControl::execute(const platform::ReportRequest &request, int *number, QString *text)
{
    return runReport(request, number, text);
}

bool exportReportToPdf(const QString &exportFile, const QString &pdfFile, QString *error)
{
    return exportFileToPdf(exportFile, pdfFile, error);
}

} // namespace reportengine
