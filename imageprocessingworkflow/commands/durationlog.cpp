/*
 * Logs the span between two steady-clock points in whole milliseconds and appends the same number
 * to a file.
 */
#include "imageprocessingworkflow/commands/durationlog.h"

#include <QFile>

#include <boost/log/trivial.hpp>

namespace KT7ImgProcWorkflow {

void DurationLog::append(const QString& fileName, const QString& logPrefix, TimePoint start, TimePoint end)
{
    // Integer division truncates, so 2,999,999 ns is logged as 2 ms.
    const long long milliseconds =
        std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count() / 1000000;
    BOOST_LOG_TRIVIAL(info) << logPrefix.toStdString() << milliseconds << " ms";
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    file.write(QStringLiteral("%1\n").arg(milliseconds).toUtf8());
}

} // namespace KT7ImgProcWorkflow
