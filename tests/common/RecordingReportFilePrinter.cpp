#include "RecordingReportFilePrinter.h"

namespace platform {

RecordingReportFilePrinter::RecordingReportFilePrinter() : m_previous(reportFilePrinter())
{
    setReportFilePrinter(this);
}

RecordingReportFilePrinter::~RecordingReportFilePrinter()
{
    if (reportFilePrinter() == this)
        setReportFilePrinter(m_previous);
}

bool RecordingReportFilePrinter::printReportFile(const PrintJob &job, QString *error)
{
    jobs.append(job);
    if (failWith.isEmpty())
        return true;
    if (error)
        *error = failWith;
    return false;
}

void RecordingReportFilePrinter::finishPrinting(int code)
{
    finishCodes.append(code);
}

} // namespace platform
