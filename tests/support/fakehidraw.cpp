/*
 * Overrides each hidraw call to record it and then, unless a queued failure applies, defer to the
 * simulated nodes. A failure sets errno and returns -1. Failures and records are kept under one
 * mutex because the code under test may call from several threads.
 */
#include "tests/support/fakehidraw.h"

#include <cerrno>

#include <QFile>
#include <QMutexLocker>

namespace KT7Test {

namespace {

// Reports failure as the system calls do: errno is set and -1 returned.
int fail(int error)
{
    errno = error;
    return -1;
}

QByteArray bytesOf(const unsigned char* data, size_t length)
{
    return QByteArray(reinterpret_cast<const char*>(data), int(length));
}

} // namespace

void FakeHidraw::failCall(Call call, int error, int times)
{
    QMutexLocker lock(&m_mutex);
    m_failures.append(Failure{call, error, times});
}

QVector<FakeHidraw::Record> FakeHidraw::records() const
{
    QMutexLocker lock(&m_mutex);
    return m_records;
}

QVector<FakeHidraw::Record> FakeHidraw::records(Call call) const
{
    QVector<Record> result;
    // records() returns a copy made under the lock, so filtering runs unlocked and never tries to
    // take the non-recursive mutex twice.
    for (const Record& entry : records()) {
        if (entry.call == call)
            result.append(entry);
    }
    return result;
}

void FakeHidraw::clearRecords()
{
    QMutexLocker lock(&m_mutex);
    m_records.clear();
}

void FakeHidraw::record(Call call, const QString& path, const QByteArray& data)
{
    QMutexLocker lock(&m_mutex);
    m_records.append(Record{call, path, data});
}

int FakeHidraw::fails(Call call, int descriptor)
{
    // A descriptor that is not open fails as the simulated node decides.
    if (call != Open && pathOf(descriptor).isEmpty())
        return 0;
    QMutexLocker lock(&m_mutex);
    // The first queued failure of the kind wins. A countdown removes it when it reaches 0, while
    // Any never expires: failCall(Write, EIO, 2) fails two writes and lets the third through.
    for (int i = 0; i < m_failures.size(); ++i) {
        Failure& failure = m_failures[i];
        if (failure.call != call)
            continue;
        const int error = failure.error;
        if (failure.times != Any && --failure.times <= 0)
            m_failures.remove(i);
        return error;
    }
    return 0;
}

int FakeHidraw::open(const QByteArray& path, int flags)
{
    record(Open, QFile::decodeName(path), QByteArray());
    // Open has no descriptor yet, so -1 is passed and the descriptor check is skipped. The call is
    // recorded even when it fails.
    if (const int error = fails(Open, -1))
        return fail(error);
    return SimulatedHidraw::open(path, flags);
}

int FakeHidraw::close(int descriptor)
{
    // The path is looked up before the close, while the descriptor still maps to its node. Close
    // is never failed on request.
    record(Close, pathOf(descriptor), QByteArray());
    return SimulatedHidraw::close(descriptor);
}

int FakeHidraw::rawInfo(int descriptor, hidraw_devinfo* info)
{
    record(RawInfo, pathOf(descriptor), QByteArray());
    if (const int error = fails(RawInfo, descriptor))
        return fail(error);
    return SimulatedHidraw::rawInfo(descriptor, info);
}

int FakeHidraw::sendFeatureReport(int descriptor, const unsigned char* report, size_t length)
{
    record(SendFeature, pathOf(descriptor), bytesOf(report, length));
    if (const int error = fails(SendFeature, descriptor))
        return fail(error);
    return SimulatedHidraw::sendFeatureReport(descriptor, report, length);
}

int FakeHidraw::getFeatureReport(int descriptor, unsigned char* buffer, size_t length)
{
    // buffer[0] is read before the call, so it is the report id the caller asked for, not the
    // answer.
    record(GetFeature, pathOf(descriptor), QByteArray(1, char(buffer[0])));
    if (const int error = fails(GetFeature, descriptor))
        return fail(error);
    return SimulatedHidraw::getFeatureReport(descriptor, buffer, length);
}

ssize_t FakeHidraw::write(int descriptor, const unsigned char* report, size_t length)
{
    record(Write, pathOf(descriptor), bytesOf(report, length));
    if (const int error = fails(Write, descriptor))
        return fail(error);
    return SimulatedHidraw::write(descriptor, report, length);
}

ssize_t FakeHidraw::read(int descriptor, unsigned char* buffer, size_t length)
{
    const QString path = pathOf(descriptor);
    // A failed read is recorded with no bytes.
    if (const int error = fails(Read, descriptor)) {
        dropCommand(descriptor);
        record(Read, path, QByteArray());
        return fail(error);
    }
    const ssize_t count = SimulatedHidraw::read(descriptor, buffer, length);
    // record() locks and appends, which may change errno, while the caller of a failed read
    // inspects errno.
    const int error = errno;
    record(Read, path, count > 0 ? bytesOf(buffer, size_t(count)) : QByteArray());
    errno = error;
    return count;
}

} // namespace KT7Test
