#ifndef KT7TEST_COARSETIMES_H
#define KT7TEST_COARSETIMES_H

#include <QDateTime>
#include <QString>

namespace KT7Test {

// While it lives, the files below a folder stand on a file system that keeps
// modification times to whole seconds (as FAT or ext3 with small inodes) and
// whose clock stands still: every file the clock stamps (written before or
// meanwhile) reads as written in one and the same second, standingTime(),
// however long the writes take, so two saves of a file of one size read
// alike. A time a program sets is kept to the whole second below it and reads
// so (when set within a day after standingTime()). Only this process sees the
// times so (its stat and time-setting calls of the C library are stood in
// for); only one lives at a time.
class CoarseTimes
{
public:
    explicit CoarseTimes(const QString& folder);
    ~CoarseTimes();
    CoarseTimes(const CoarseTimes&) = delete;
    CoarseTimes& operator=(const CoarseTimes&) = delete;

    static QDateTime standingTime();
};

} // namespace KT7Test

#endif // KT7TEST_COARSETIMES_H
