#include "RecordingReportControl.h"

namespace platform {

bool RecordingReportControl::execute(const ReportRequest &request, int *number, QString *text)
{
    runs.append(request);
    if (failNumber != 0) {
        *number = failNumber;
        *text = failText;
        return false;
    }
    return true;
}

void RecordingReportControl::propertyWritten(int id, int index, const QVariant &value)
{
    writes.append(Write{id, index, value});
}

} // namespace platform
