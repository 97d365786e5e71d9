#ifndef KT7TEST_FAKEVIDEODEVICE_H
#define KT7TEST_FAKEVIDEODEVICE_H

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

#include "simulation/simulatedvideodevice.h"

namespace KT7Test {

using Simulation::RegisterMap;

// The simulated media controller, sub-devices and capture node with a
// record: every call is recorded with its decoded argument, and a chosen
// call can be made to fail.
class FakeVideoDevice : public Simulation::SimulatedVideoDevice
{
public:
    struct Call {
        // "open", "close", "mmap", "munmap", "wait" or the ioctl's request name.
        QString name;
        // The node's file name ("video0"), or the descriptor for an unknown one.
        QString node;
        QString argument;
        // 0, or the errno the call failed with.
        int error;
    };

    // The calls named `name` from the `occurrence`th one on (1-based, every
    // call of that name since the last clearCalls counted) fail `times` times
    // with `error`.
    void failAt(const QString& name, int occurrence, int error, int times = 1);
    // Those waits pass their limit at once.
    void timeOutWaitAt(int occurrence, int times = 1);
    // That DQBUF answers with this buffer index.
    void dequeueIndexAt(int occurrence, unsigned index);

    QVector<Call> calls() const;
    // The names of the calls, in order.
    QStringList names() const;
    // "name argument" of the calls, of one name or all.
    QStringList lines(const QString& name = QString()) const;
    // Forgets the record and restarts the occurrence counts.
    void clearCalls();

    int open(const QByteArray& path, int flags) override;
    int close(int descriptor) override;
    int ioctl(int descriptor, unsigned long request, void* argument) override;
    void* mmap(size_t length, off_t offset, int descriptor) override;
    int munmap(void* address, size_t length) override;
    int waitReadable(int descriptor, int timeoutSeconds) override;

private:
    struct Rule {
        QString name;
        int from;
        int until;
        int error;
        bool timeOut;
    };

    // The injected errno of this call (0 for none); counts the call.
    int injected(const QString& name, bool* timeOut);
    // Records the call; -1 with errno set when error is not 0.
    int record(const QString& name, const QString& node, const QString& argument, int error);
    QString shownNode(int descriptor) const;
    // The argument as recorded, read before the call.
    QString describe(unsigned long request, const void* argument) const;

    QVector<Rule> m_rules;
    QMap<int, unsigned> m_dequeueIndices;
    QHash<QString, int> m_counts;
    QVector<Call> m_calls;
};

} // namespace KT7Test

#endif // KT7TEST_FAKEVIDEODEVICE_H
