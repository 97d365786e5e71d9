#ifndef KT7TEST_FAKEHIDRAW_H
#define KT7TEST_FAKEHIDRAW_H

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QVector>

#include "simulation/simulatedhidraw.h"

namespace KT7Test {

// The simulated hidraw nodes with every call recorded, with the bytes that
// crossed, and failures on request.
class FakeHidraw : public Simulation::SimulatedHidraw
{
public:
    enum Call { Open, Close, RawInfo, SendFeature, GetFeature, Write, Read };

    struct Record {
        Call call;
        QString path;
        // Bytes written or received; the report id for GetFeature.
        QByteArray data;
    };

    static const int Any = -1;

    // The next calls of the kind fail with the error (all of them when times is Any).
    void failCall(Call call, int error, int times = Any);

    QVector<Record> records() const;
    // Only the calls of one kind, in order.
    QVector<Record> records(Call call) const;
    void clearRecords();

    int open(const QByteArray& path, int flags) override;
    int close(int descriptor) override;
    int rawInfo(int descriptor, hidraw_devinfo* info) override;
    int sendFeatureReport(int descriptor, const unsigned char* report, size_t length) override;
    int getFeatureReport(int descriptor, unsigned char* buffer, size_t length) override;
    ssize_t write(int descriptor, const unsigned char* report, size_t length) override;
    ssize_t read(int descriptor, unsigned char* buffer, size_t length) override;

private:
    struct Failure {
        Call call;
        int error;
        int times;
    };

    void record(Call call, const QString& path, const QByteArray& data);
    // An errno value when the call on an open descriptor is to fail, else 0.
    int fails(Call call, int descriptor);

    mutable QMutex m_mutex;
    QVector<Failure> m_failures;
    QVector<Record> m_records;
};

} // namespace KT7Test

#endif // KT7TEST_FAKEHIDRAW_H
