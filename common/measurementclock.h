#ifndef MEASUREMENTCLOCK_H
#define MEASUREMENTCLOCK_H

#include <QObject>
#include <QtGlobal>

// The time the measurement counts its incubation and its countdowns in, and
// the studio link its quiet times. The instrument runs on the steady clock;
// a simulated clock moves on only when it is told to, and then says so with
// advanced().
class MeasurementClock : public QObject
{
    Q_OBJECT
public:
    // The steady clock, shared by everything that is given no other.
    static MeasurementClock* steady();

    MeasurementClock() = default;
    ~MeasurementClock() override;
    MeasurementClock(const MeasurementClock&) = delete;
    MeasurementClock& operator=(const MeasurementClock&) = delete;

    // Milliseconds on a scale that never goes back.
    virtual qint64 now() const;
    // How long, in real time, a thread that waits for this much of the
    // clock's time sleeps before it looks at the clock again: all of it on
    // the steady clock. Called by the waiter before each sleep.
    virtual qint64 sleepSliceMs(qint64 waitMs);
    // Timers on a simulated clock fire on advanced(), not on real time.
    virtual bool isSimulated() const { return false; }

signals:
    void advanced();
};

#endif // MEASUREMENTCLOCK_H
