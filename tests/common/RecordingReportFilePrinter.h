#pragma once
// Test double of the report engine's report-file printing: records every job
// and answers as told. Registers itself while it lives.
#include "PrintObject.h"

#include <QList>

namespace platform {

class RecordingReportFilePrinter : public ReportFilePrinter {
public:
    RecordingReportFilePrinter();
    ~RecordingReportFilePrinter() override;
    bool printReportFile(const PrintJob &job, QString *error) override;
    void finishPrinting(int code) override;

    QList<PrintJob> jobs;
    QList<int> finishCodes;
    // When not empty, every print fails with this text.
    QString failWith;

private:
    ReportFilePrinter *m_previous = nullptr;
};

} // namespace platform
