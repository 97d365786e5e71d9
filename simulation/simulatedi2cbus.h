#ifndef SIMULATION_SIMULATEDI2CBUS_H
#define SIMULATION_SIMULATEDI2CBUS_H

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QVector>

#include "hardware/i2cdevice.h"

namespace Simulation {

// An i2c-dev node with register-map devices on it, for
// Hardware::I2C_Communication. A write message sets a device's register
// pointer from its first byte and stores the following bytes from there on;
// a read returns the bytes from the pointer on, or the reply set for the
// pointer (command devices such as the ambient sensor). An address without
// a device is not acknowledged (ENXIO). Safe from several threads.
class SimulatedI2cBus : public Hardware::I2cDevice
{
public:
    // One message on the wire.
    struct Message {
        unsigned short address;
        bool read;
        QByteArray data;
    };

    // The instrument's devices: ambient sensor 0x40, board sensor 0x49, LED
    // driver 0x69, all registers 0.
    SimulatedI2cBus();
    explicit SimulatedI2cBus(const QVector<unsigned short>& addresses);

    void setRegister(unsigned short address, unsigned char reg, unsigned char value);
    void setRegisters(unsigned short address, unsigned char reg, const QByteArray& values);
    unsigned char registerValue(unsigned short address, unsigned char reg) const;
    // Consecutive registers of a device, read at once.
    QByteArray registerValues(unsigned short address, unsigned char reg, int count) const;
    void setReply(unsigned short address, unsigned char command, const QByteArray& reply);
    void setFunctions(unsigned long mask);

    int open(const QByteArray& path) override;
    int close(int descriptor) override;
    int functions(int descriptor, unsigned long* mask) override;
    int selectAddress(int descriptor, unsigned short address) override;
    int transfer(int descriptor, i2c_msg* messages, unsigned int count) override;
    ssize_t write(int descriptor, const unsigned char* data, size_t length) override;

protected:
    bool isOpen(int descriptor) const;
    // The address selected on the descriptor; false when none is.
    bool selectedAddress(int descriptor, unsigned short* address) const;
    // Called for every message a device took, with the bus's lock held.
    virtual void delivered(const Message& message);

private:
    struct Device {
        QByteArray registers = QByteArray(256, '\0');
        QHash<unsigned char, QByteArray> replies;
        unsigned char pointer = 0;
    };

    // Expects the mutex to be held; returns an errno value or 0.
    int deliver(unsigned short address, bool read, unsigned char* data, int length);

    mutable QMutex m_mutex;
    QHash<unsigned short, Device> m_devices;
    QHash<int, unsigned short> m_selected;
    QSet<int> m_descriptors;
    int m_nextDescriptor = 3;
    unsigned long m_functions;
};

} // namespace Simulation

#endif // SIMULATION_SIMULATEDI2CBUS_H
