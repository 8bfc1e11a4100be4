// Kept apart so that only a program that registers the engine needs the
// print object.
#include "ReportEngine.h"

#include "DocumentReport.h"
#include "PrintObject.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace reportengine {

namespace {
class EngineFilePrinter : public platform::ReportFilePrinter {
public:
    bool printReportFile(const platform::PrintJob &job, QString *error) override
    {
        platform::ReportRequest request;
        request.reportFileName = job.resolvedFile.isEmpty() ? job.reportFile : job.resolvedFile;
        request.selectionFormula = job.selectionFormula;
        request.logons[QString()].connect = job.logon;
        int position = 0;
        for (const QString &f : job.formulaList + job.formulas)
            request.formulas[position++] = f;
        for (int i = 0; i < job.sortFields.size(); ++i)
            request.sortFields[i] = job.sortFields.at(i);
        request.destination =
            job.destination == platform::printdest::Mail ? platform::printdest::File : job.destination;
        request.printerName = job.printerName;
        request.printFileName = job.settings.value(QStringLiteral("PrintFileName")).toString();
        request.printFileType = job.settings.value(QStringLiteral("PrintFileType"), 7).toInt();
        int number = 0;
        return runReport(request, &number, error);
    }
};
} // namespace

void registerReportEngine()
{
#ifdef __GLIBC__
    // Two heaps for the whole process instead of one per thread: the parallel
    // readers of a report are new threads each time, and each would otherwise
    // fill a heap of its own with fresh pages that later reports do not reuse
    // ("Resumen Mensual" five times in one process peaked at 221 MiB with a
    // heap per thread, 157 MiB with two, and ran faster).
    mallopt(M_ARENA_MAX, 2);
#endif
    registerDocumentFunctions();
    static EngineFilePrinter printer;
    platform::setReportFilePrinter(&printer);
}

} // namespace reportengine
