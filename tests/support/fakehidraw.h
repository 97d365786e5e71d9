#ifndef KT7TEST_FAKEHIDRAW_H
#define KT7TEST_FAKEHIDRAW_H

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QVector>

#include "hardware/hidrawdevice.h"

namespace KT7Test {

// Simulated hidraw nodes for Hardware::FT260I2C: the temperature dongle (an
// FT260 bridge with an STS35 sensor behind it) or other USB devices. The
// sensor answers the read after a status command with the status reply and
// the read after a measurement command with the measurement reply. Every
// call is recorded with the bytes that crossed; failures can be asked for.
class FakeHidraw : public Hardware::HidrawDevice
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

    // Both replies valid: status 00 00, 25.0 °C.
    FakeHidraw();

    // A node the fake answers for, by its absolute path; the dongle's ids by default.
    void addNode(const QString& path, int vendor = 0x0403, int product = 0x6030);
    void removeNode(const QString& path);
    // Five bytes: report id, length, MSB, LSB, CRC.
    void setStatusReply(const QByteArray& reply);
    void setMeasurementReply(const QByteArray& reply);
    // The next calls of the kind fail with the error (all of them when times is Any).
    void failCall(Call call, int error, int times = Any);

    QVector<Record> records() const;
    // Only the calls of one kind, in order.
    QVector<Record> records(Call call) const;
    void clearRecords();
    int openDescriptors() const;

    int open(const QByteArray& path, int flags) override;
    int close(int descriptor) override;
    int rawInfo(int descriptor, hidraw_devinfo* info) override;
    int sendFeatureReport(int descriptor, const unsigned char* report, size_t length) override;
    int getFeatureReport(int descriptor, unsigned char* buffer, size_t length) override;
    ssize_t write(int descriptor, const unsigned char* report, size_t length) override;
    ssize_t read(int descriptor, unsigned char* buffer, size_t length) override;

    // The reply of a measurement that gives the raw value, with its CRC.
    static QByteArray sensorReply(unsigned char msb, unsigned char lsb);

private:
    struct Node {
        int vendor;
        int product;
    };
    struct Failure {
        Call call;
        int error;
        int times;
    };

    // Both expect the mutex to be held. fails() returns an errno value or 0.
    int fails(Call call);
    void record(Call call, int descriptor, const QByteArray& data);

    mutable QMutex m_mutex;
    QHash<QString, Node> m_nodes;
    QHash<int, QString> m_open;
    QHash<int, QByteArray> m_lastCommand;
    int m_nextDescriptor = 100;
    QByteArray m_statusReply;
    QByteArray m_measurementReply;
    QVector<Failure> m_failures;
    QVector<Record> m_records;
};

} // namespace KT7Test

#endif // KT7TEST_FAKEHIDRAW_H
