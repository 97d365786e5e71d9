#ifndef KT7TEST_WORKFLOWRECORDER_H
#define KT7TEST_WORKFLOWRECORDER_H

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVariant>

class MeasurementWorkflow;

namespace KT7Test {

// Every signal of the measurement facade as it is emitted, with the thread
// that emitted it and the instrument state at that moment.
class WorkflowRecorder : public QObject
{
    Q_OBJECT
public:
    struct Event
    {
        QString name;
        QVariant first;
        QVariant second;
        QThread* thread = nullptr;
        int state = 0;
    };

    explicit WorkflowRecorder(MeasurementWorkflow* workflow);

    QList<Event> events() const { return m_events; }
    QList<Event> events(const QString& name) const;
    QStringList names() const;
    int count(const QString& name) const { return events(name).size(); }
    // Waits until the signal was emitted at least count times.
    bool waitFor(const QString& name, int count = 1, int timeoutMs = 120000);
    // Every signal came from the thread the recorder lives on.
    bool allOnOwnThread() const;
    void clear() { m_events.clear(); }

signals:
    void recorded();

private:
    void add(const QString& name, const QVariant& first = QVariant(), const QVariant& second = QVariant());
    QList<Event> m_events;
};

} // namespace KT7Test

#endif // KT7TEST_WORKFLOWRECORDER_H
