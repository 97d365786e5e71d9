#ifndef EVENTLISTENERFILTER_H
#define EVENTLISTENERFILTER_H

#include <QList>
#include <QObject>
#include <QTimer>

class ContextBase;

// The idle watchdog: counts minutes without a touch, click, wheel turn or
// key press while the instrument is ready or in error and asks for the
// operator's log-off and for the shutdown once the configured times have
// passed. One per process.
class EventListenerFilter : public QObject
{
    Q_OBJECT
public:
    static constexpr int kTickMs = 60000;

    // The single instance, made with the given parent on the first call;
    // null when it could not be made.
    static EventListenerFilter* instance(QObject* parent = nullptr);
    ~EventListenerFilter() override;

    void init(const QList<int>& timeList, int logOffMinutes, ContextBase* context);
    // Recomputes both limits from the GUI settings and starts counting anew.
    void setNotifyIntervals();
    Q_INVOKABLE void listenTo(QObject* object);

    bool eventFilter(QObject* watched, QEvent* event) override;

    // For inspection: idle minutes counted, the limits (-1 off) and the timer.
    int idleCounter() const { return m_idleCounter; }
    int logOffLimit() const { return m_logOffLimit; }
    int shutdownLimit() const { return m_shutdownLimit; }
    const QTimer& timer() const { return m_timer; }

public slots:
    void restartTimer();
    void countDownCounter();

signals:
    void requestUserLogoff();
    void requestShutdown();

private:
    explicit EventListenerFilter(QObject* parent);
    bool isOn() const { return m_shutdownLimit >= 0 || m_logOffLimit >= 0; }
    bool instrumentIdle() const;

    static EventListenerFilter* _instance;

    int m_shutdownLimit = -1;
    int m_idleCounter = -1;
    QTimer m_timer;
    QList<int> m_timeList;
    ContextBase* m_context = nullptr;
    int m_logOffMinutes = -1;
    int m_logOffLimit = -1;
    bool m_logOffRequested = false;
};

#endif // EVENTLISTENERFILTER_H
