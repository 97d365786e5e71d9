#ifndef KT7TEST_FAKEINPUTDEVICES_H
#define KT7TEST_FAKEINPUTDEVICES_H

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QVector>

#include "hardware/inputdevice.h"

namespace KT7Test {

// Simulated evdev nodes for Hardware::InputListener. Each node is a pipe:
// open() hands out a copy of its read end, so the listener waits and reads
// with the real system calls, and the test writes events into it.
class FakeInputDevices : public Hardware::InputDevice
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

    FakeInputDevices() = default;
    ~FakeInputDevices() override;
    FakeInputDevices(const FakeInputDevices&) = delete;
    FakeInputDevices& operator=(const FakeInputDevices&) = delete;

    // A node by its absolute path, with a FIFO of that name so that a folder
    // listing finds it; false when the pipe or the FIFO could not be made.
    bool addNode(const QString& path);
    bool addNode(const QString& path, const Identity& identity);
    void failOpen(const QString& path, int error);
    // Reads of the node fail with the error (0: they read again).
    void failReads(const QString& path, int error);
    // open() hands out descriptors from this number up (a busy process has many).
    void setLowestDescriptor(int lowest);
    // The events in one write, so that the listener reads them as one batch.
    bool writeEvents(const QString& path, const QVector<input_event>& events);
    // The node reports its end to every reader.
    void closeWriter(const QString& path);
    int openDescriptors() const;

    // An event whose time is the given milliseconds after an arbitrary start.
    static input_event event(unsigned short type, unsigned short code, int value, int milliseconds);
    static input_event powerKey(int value, int milliseconds);
    static input_event sync(int milliseconds);

    int open(const QByteArray& path, int flags) override;
    int close(int descriptor) override;
    int deviceId(int descriptor, input_id* id) override;
    int name(int descriptor, char* buffer, size_t length) override;
    int physicalPath(int descriptor, char* buffer, size_t length) override;
    ssize_t read(int descriptor, void* buffer, size_t length) override;

private:
    struct Node {
        Identity identity;
        int readEnd = -1;
        int writeEnd = -1;
        int openError = 0;
        int readError = 0;
    };

    // Expects the mutex to be held; null for a descriptor this fake did not open.
    const Node* nodeOf(int descriptor) const;
    static int copyText(const QByteArray& text, bool fails, char* buffer, size_t length);

    mutable QMutex m_mutex;
    QHash<QString, Node> m_nodes;
    QHash<int, QString> m_open;
    int m_lowestDescriptor = 0;
};

} // namespace KT7Test

#endif // KT7TEST_FAKEINPUTDEVICES_H
