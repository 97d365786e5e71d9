#ifndef SIMULATION_SIMULATEDHIDRAW_H
#define SIMULATION_SIMULATEDHIDRAW_H

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>

#include "hardware/hidrawdevice.h"

namespace Simulation {

// hidraw nodes for Hardware::FT260I2C: the USB temperature dongle (an FT260
// bridge with an STS35 sensor behind it) or other USB devices. The sensor
// answers the read after a status command with the status reply and the
// read after a measurement command with the measurement reply, so the
// dongle reads a steady temperature (25.0 °C unless told otherwise).
class SimulatedHidraw : public Hardware::HidrawDevice
{
public:
    // Both replies valid: status 00 00, 25.0 °C.
    SimulatedHidraw();

    // A node answered for, by its absolute path; the dongle's ids by default.
    void addNode(const QString& path, int vendor = 0x0403, int product = 0x6030);
    void removeNode(const QString& path);
    // Five bytes: report id, length, MSB, LSB, CRC.
    void setStatusReply(const QByteArray& reply);
    void setMeasurementReply(const QByteArray& reply);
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

protected:
    // The node a descriptor was opened on; empty when it is not open.
    QString pathOf(int descriptor) const;
    // The sensor forgets the command it was given, as after a failed read.
    void dropCommand(int descriptor);

private:
    struct Node {
        int vendor;
        int product;
    };

    mutable QMutex m_mutex;
    QHash<QString, Node> m_nodes;
    QHash<int, QString> m_open;
    QHash<int, QByteArray> m_lastCommand;
    int m_nextDescriptor = 100;
    QByteArray m_statusReply;
    QByteArray m_measurementReply;
};

} // namespace Simulation

#endif // SIMULATION_SIMULATEDHIDRAW_H
