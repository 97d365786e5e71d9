#ifndef KT7TEST_FAKEI2CBUS_H
#define KT7TEST_FAKEI2CBUS_H

#include <QByteArray>
#include <QMutex>
#include <QVector>

#include <initializer_list>

#include "simulation/simulatedi2cbus.h"

namespace KT7Test {

// Bytes of a message, a reply or register contents, from values 0 to 255.
QByteArray bytes(std::initializer_list<int> values);

// The simulated i2c-dev node with a record: every message that reaches a
// device and every call are recorded; failures can be asked for per call.
class FakeI2cBus : public Simulation::SimulatedI2cBus
{
public:
    enum Call { Open, Close, Functions, SelectAddress, Transfer, Write };

    static const int Any = -1;

    using Simulation::SimulatedI2cBus::SimulatedI2cBus;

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

protected:
    void delivered(const Message& message) override;

private:
    struct Failure {
        Call call;
        int error;
        int address;
        int reg;
        int times;
    };

    // Records the call and returns the errno value of a failure asked for, or 0.
    int fails(Call call, int address, int reg);
    void recordCall(Call call);

    mutable QMutex m_mutex;
    QVector<Failure> m_failures;
    int m_writeLimit = Any;
    QVector<Message> m_messages;
    QVector<Call> m_calls;
    QByteArray m_lastOpenedPath;
    int m_openDescriptors = 0;
};

} // namespace KT7Test

#endif // KT7TEST_FAKEI2CBUS_H
