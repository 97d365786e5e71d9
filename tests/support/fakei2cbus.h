#ifndef KT7TEST_FAKEI2CBUS_H
#define KT7TEST_FAKEI2CBUS_H

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QVector>

#include <initializer_list>

#include "hardware/i2cdevice.h"

namespace KT7Test {

// Bytes of a message, a reply or register contents, from values 0 to 255.
QByteArray bytes(std::initializer_list<int> values);

// A simulated i2c-dev node with register-map devices on it, for
// Hardware::I2C_Communication. A write message sets a device's register
// pointer from its first byte and stores the following bytes from there on;
// a read returns the bytes from the pointer on, or the reply set for the
// pointer (command devices such as the ambient sensor). Every message that
// reaches a device is recorded; failures can be asked for per call.
class FakeI2cBus : public Hardware::I2cDevice
{
public:
    enum Call { Open, Close, Functions, SelectAddress, Transfer, Write };

    // One message on the wire.
    struct Message {
        unsigned short address;
        bool read;
        QByteArray data;
    };

    static const int Any = -1;

    // The instrument's devices: ambient sensor 0x40, board sensor 0x49, LED driver 0x69.
    FakeI2cBus();
    explicit FakeI2cBus(const QVector<unsigned short>& addresses);

    void setRegister(unsigned short address, unsigned char reg, unsigned char value);
    void setRegisters(unsigned short address, unsigned char reg, const QByteArray& values);
    unsigned char registerValue(unsigned short address, unsigned char reg) const;
    void setReply(unsigned short address, unsigned char command, const QByteArray& reply);
    void setFunctions(unsigned long mask);

    // The next matching calls fail with the error (all of them when times is Any).
    // The address is the message's (Transfer: the first message's) or the selected
    // one (Write); the register is the first byte written.
    void failCall(Call call, int error, int address = Any, int reg = Any, int times = Any);
    // Plain writes put at most this many bytes on the wire.
    void setWriteLimit(int bytes);

    QVector<Message> messages() const;
    // Only the messages to one device.
    QVector<Message> messages(unsigned short address) const;
    void clearMessages();
    QVector<Call> calls() const;
    QByteArray lastOpenedPath() const;
    int openDescriptors() const;

    int open(const QByteArray& path) override;
    int close(int descriptor) override;
    int functions(int descriptor, unsigned long* mask) override;
    int selectAddress(int descriptor, unsigned short address) override;
    int transfer(int descriptor, i2c_msg* messages, unsigned int count) override;
    ssize_t write(int descriptor, const unsigned char* data, size_t length) override;

private:
    struct Device {
        QByteArray registers = QByteArray(256, '\0');
        QHash<unsigned char, QByteArray> replies;
        unsigned char pointer = 0;
    };
    struct Failure {
        Call call;
        int error;
        int address;
        int reg;
        int times;
    };

    // Both expect the mutex to be held; they return an errno value or 0.
    int fails(Call call, int address, int reg);
    int deliver(unsigned short address, bool read, unsigned char* data, int length);

    mutable QMutex m_mutex;
    QHash<unsigned short, Device> m_devices;
    QHash<int, unsigned short> m_selected;
    QSet<int> m_descriptors;
    int m_nextDescriptor = 3;
    unsigned long m_functions;
    QVector<Failure> m_failures;
    int m_writeLimit = Any;
    QVector<Message> m_messages;
    QVector<Call> m_calls;
    QByteArray m_lastOpenedPath;
};

} // namespace KT7Test

#endif // KT7TEST_FAKEI2CBUS_H
