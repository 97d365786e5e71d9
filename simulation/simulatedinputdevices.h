#ifndef SIMULATION_SIMULATEDINPUTDEVICES_H
#define SIMULATION_SIMULATEDINPUTDEVICES_H

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QVector>

#include "hardware/inputdevice.h"

namespace Simulation {

// evdev nodes for Hardware::InputListener. Each node is a pipe: open()
// hands out a copy of its read end, so the listener waits and reads with
// the real system calls, and events written into the other end reach it.
// Nothing is written on the desktop: its power button is never pressed.
class SimulatedInputDevices : public Hardware::InputDevice
{
public:
    // What the identity requests report; the power button by default.
    struct Identity {
        unsigned short bus = BUS_HOST;
        QByteArray name = "gpios";
        QByteArray physical = "gpio-keys/input0";
        bool nameFails = false;
        bool physicalFails = false;
    };

    SimulatedInputDevices() = default;
    ~SimulatedInputDevices() override;
    SimulatedInputDevices(const SimulatedInputDevices&) = delete;
    SimulatedInputDevices& operator=(const SimulatedInputDevices&) = delete;

    // A node by its absolute path, with a FIFO of that name so that a folder
    // listing finds it; false when the pipe or the FIFO could not be made.
    bool addNode(const QString& path);
    bool addNode(const QString& path, const Identity& identity);
    int openDescriptors() const;

    int open(const QByteArray& path, int flags) override;
    int close(int descriptor) override;
    int deviceId(int descriptor, input_id* id) override;
    int name(int descriptor, char* buffer, size_t length) override;
    int physicalPath(int descriptor, char* buffer, size_t length) override;

protected:
    // The events in one write, so that the listener reads them as one batch.
    bool writeEvents(const QString& path, const QVector<input_event>& events);
    // The node reports its end to every reader.
    void closeWriter(const QString& path);
    // open() hands out descriptors from this number up (a busy process has many).
    void setLowestDescriptor(int lowest);
    // The node a descriptor was opened on; empty when it is not open.
    QString pathOf(int descriptor) const;

private:
    struct Node {
        Identity identity;
        int readEnd = -1;
        int writeEnd = -1;
    };

    // Expects the mutex to be held; null for a descriptor not opened here.
    const Node* nodeOf(int descriptor) const;
    static int copyText(const QByteArray& text, bool fails, char* buffer, size_t length);

    mutable QMutex m_mutex;
    QHash<QString, Node> m_nodes;
    QHash<int, QString> m_open;
    int m_lowestDescriptor = 0;
};

} // namespace Simulation

#endif // SIMULATION_SIMULATEDINPUTDEVICES_H
