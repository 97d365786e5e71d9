#ifndef METHODCARDREADING_H
#define METHODCARDREADING_H

#include <QObject>
#include <QTimer>

class ContextBase;
class MeasurementWorkflowBase;

// The method card reading the card screens share: while a screen is shown
// the workflow's end of a job reaches it as finished(); a reading starts for
// the current GUI user and the screen's progress ring ticks once a second
// until the reading ends or is cancelled.
class MethodCardReading : public QObject
{
    Q_OBJECT
public:
    static constexpr int TickMs = 1000;

    explicit MethodCardReading(QObject* parent = nullptr);

    // The ring's next value: 10, 20, ..., 100, 110, then 0 and round again.
    static int nextProgress(int percent) { return percent > 100 ? 0 : percent + 10; }

    // Listens to the context's workflow (once, also when attached twice).
    void attach(ContextBase* context);
    // Stops listening and ticking; a late end of the job is not heard.
    void detach();
    // false when the workflow refused the reading (or there is none).
    bool start();
    // Stops the ticks and asks the workflow to stop the reading.
    void cancel();
    void stopTicks() { m_ticks.stop(); }
    bool ticking() const { return m_ticks.isActive(); }

signals:
    void finished(bool status);
    void tick();

private:
    MeasurementWorkflowBase* workflow() const;

    ContextBase* m_context = nullptr;
    QTimer m_ticks;
    QMetaObject::Connection m_finished;
};

#endif // METHODCARDREADING_H
