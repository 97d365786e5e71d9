#ifndef CLOCKTIMER_H
#define CLOCKTIMER_H

#include <QObject>
#include <QPointer>
#include <QTimer>

class MeasurementClock;

// A repeating timer on the measurement's clock: a plain QTimer on the
// steady clock; on a simulated one it fires once for every interval the
// clock moved past, as the clock announces its moves.
class ClockTimer : public QObject
{
    Q_OBJECT
public:
    explicit ClockTimer(QObject* parent = nullptr);

    // Not owned; takes effect at the next start.
    void setClock(MeasurementClock* clock);
    void setInterval(int milliseconds) { m_timer.setInterval(milliseconds); }
    void start();
    void stop();
    bool isActive() const;

signals:
    void timeout();

private:
    void onAdvanced();

    QTimer m_timer;
    QPointer<MeasurementClock> m_clock;
    QMetaObject::Connection m_advanced;
    bool m_simulatedActive = false;
    qint64 m_next = 0;
};

#endif // CLOCKTIMER_H
