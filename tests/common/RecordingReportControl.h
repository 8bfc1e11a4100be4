#pragma once
// Test double of the report control: keeps every property write and every
// run's request, and answers runs as told.
#include "ReportControl.h"

#include <QList>

namespace platform {

class RecordingReportControl : public ReportControl {
public:
    struct Write {
        int id = 0;
        int index = -1; // -1 for plain properties
        QVariant value;
    };
    QList<Write> writes;
    QList<ReportRequest> runs;
    // When failNumber is not 0, every run fails with it and failText.
    int failNumber = 0;
    QString failText;

protected:
    bool execute(const ReportRequest &request, int *number, QString *text) override;
    void propertyWritten(int id, int index, const QVariant &value) override;
};

} // namespace platform
