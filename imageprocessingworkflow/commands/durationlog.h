#ifndef KT7IMGPROCWORKFLOW_DURATIONLOG_H
#define KT7IMGPROCWORKFLOW_DURATIONLOG_H

#include <chrono>

#include <QString>

namespace KT7ImgProcWorkflow {

// The debug record of how long a command step took: an info line
// "<prefix><ms> ms" and the milliseconds appended as a line to a file in
// the working folder (skipped when the file cannot be opened).
class DurationLog
{
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    static void append(const QString& fileName, const QString& logPrefix, TimePoint start, TimePoint end);
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_DURATIONLOG_H
