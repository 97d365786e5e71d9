/*
 * Records every signal of the measurement workflow over direct connections, so add runs on the
 * emitting thread. That thread and the instrument state of that moment are stored with each event.
 * Queries filter the list by name. waitFor spins the event loop through waitUntilRecorded until a
 * count is reached. allOnOwnThread compares each event's thread with the recorder's.
 */
#include "tests/support/measurement/workflowrecorder.h"

#include "common/instrumentstatus.h"
#include "measurementworkflow/measurementworkflow.h"
#include "tests/support/measurement/recorderwait.h"

namespace KT7Test {

WorkflowRecorder::WorkflowRecorder(MeasurementWorkflow* workflow)
{
    // Direct connections are what make QThread::currentThread() in add the emitter's thread and
    // not the recorder's.
    const auto direct = Qt::DirectConnection;
    connect(workflow, &MeasurementWorkflow::incubationStatusChanged, this,
            [this](int percent, int seconds) { add(QStringLiteral("incubationStatusChanged"), percent, seconds); },
            direct);
    connect(workflow, &MeasurementWorkflow::incubationFinished, this,
            [this] { add(QStringLiteral("incubationFinished")); }, direct);
    connect(workflow, &MeasurementWorkflow::testStatusChanged, this,
            [this](int percent) { add(QStringLiteral("testStatusChanged"), percent); }, direct);
    connect(workflow, &MeasurementWorkflow::testFinished, this, [this] { add(QStringLiteral("testFinished")); },
            direct);
    connect(workflow, &MeasurementWorkflow::processFinished, this,
            [this](bool status) { add(QStringLiteral("processFinished"), status); }, direct);
    connect(workflow, &MeasurementWorkflow::calibrationFinished, this,
            [this](bool status, const QVariant& error) { add(QStringLiteral("calibrationFinished"), status, error); },
            direct);
    connect(workflow, &MeasurementWorkflow::showNotification, this,
            [this](const QVariant& error) { add(QStringLiteral("showNotification"), error); }, direct);
    connect(workflow, &MeasurementWorkflow::newJsonResult, this,
            [this](const QJsonDocument& json) { add(QStringLiteral("newJsonResult"), QVariant::fromValue(json)); },
            direct);
    // Connected through the base class, which declares this signal.
    connect(workflow, &MeasurementWorkflowBase::methodBarcodeCardDetected, this,
            [this](const QVariant& method) { add(QStringLiteral("methodBarcodeCardDetected"), method); }, direct);
}

void WorkflowRecorder::add(const QString& name, const QVariant& first, const QVariant& second)
{
    // A fresh InstrumentStatus is read for each event, so the state is taken at emission time.
    m_events.append({name, first, second, QThread::currentThread(), int(InstrumentStatus().state())});
    emit recorded();
}

// Matches keep their recorded order.
QList<WorkflowRecorder::Event> WorkflowRecorder::events(const QString& name) const
{
    QList<Event> found;
    for (const Event& event : m_events) {
        if (event.name == name)
            found.append(event);
    }
    return found;
}

QStringList WorkflowRecorder::names() const
{
    QStringList names;
    for (const Event& event : m_events)
        names << event.name;
    return names;
}

bool WorkflowRecorder::waitFor(const QString& name, int count, int timeoutMs)
{
    // At least, not exactly, count emissions; already recorded ones count, so a test may need
    // clear() first.
    return waitUntilRecorded(this, [this, &name, count] { return this->count(name) >= count; }, timeoutMs);
}

bool WorkflowRecorder::allOnOwnThread() const
{
    for (const Event& event : m_events) {
        // Compared with the recorder's own thread affinity; an empty list gives true.
        if (event.thread != thread())
            return false;
    }
    return true;
}

} // namespace KT7Test
