#ifndef KT7TEST_FAKEINPUTDEVICES_H
#define KT7TEST_FAKEINPUTDEVICES_H

#include <QHash>
#include <QMutex>
#include <QString>

#include "simulation/simulatedinputdevices.h"

namespace KT7Test {

// The simulated evdev nodes with the events a test writes into them, and
// refused opens and failing reads on request.
class FakeInputDevices : public Simulation::SimulatedInputDevices
{
public:
    using SimulatedInputDevices::closeWriter;
    using SimulatedInputDevices::setLowestDescriptor;
    using SimulatedInputDevices::writeEvents;

    void failOpen(const QString& path, int error);
    // Reads of the node fail with the error (0: they read again).
    void failReads(const QString& path, int error);

    // An event whose time is the given milliseconds after an arbitrary start.
    static input_event event(unsigned short type, unsigned short code, int value, int milliseconds);
    static input_event powerKey(int value, int milliseconds);
    static input_event sync(int milliseconds);

    int open(const QByteArray& path, int flags) override;
    ssize_t read(int descriptor, void* buffer, size_t length) override;

private:
    mutable QMutex m_mutex;
    QHash<QString, int> m_openErrors;
    QHash<QString, int> m_readErrors;
};

} // namespace KT7Test

#endif // KT7TEST_FAKEINPUTDEVICES_H
