#pragma once
// The report engine behind the report control: resolves the report file,
// applies the request's formulas, parameters and selection, reads the data
// through the data layer and sends the report to its destination.
#include "RenderedReport.h"
#include "ReportControl.h"

namespace reportengine {

struct BuildPhases; // ReportBuilder.h

// Produces the report of a request without sending it anywhere; with
// `phases`, the build's phases timed into it (the benchmark).
bool produceReport(const platform::ReportRequest &request, RenderedReport *out, int *number, QString *text,
                   BuildPhases *phases = nullptr);
// Produces the report and sends it to the request's destination (window,
// printer, export file of type 7, or PDF of type 31).
bool runReport(const platform::ReportRequest &request, int *number, QString *text);

class ReportEngineControl : public platform::ReportControl {
protected:
    bool execute(const platform::ReportRequest &request, int *number, QString *text) override;
};

// Turns an exported report (type 7) into a PDF file; false with *error
// and no PDF file on failure.
bool exportReportToPdf(const QString &exportFile, const QString &pdfFile, QString *error);

// Registers this engine as the print object's report-file printer and adds
// the documents' formula functions to the formula language; the program's
// main calls it at start.
void registerReportEngine();

} // namespace reportengine
