/*
 * Drives the running-test screen from the measurement workflow. doInit wires the workflow's
 * incubation and process signals, starts the run and starts a 1 s tick that moves the busy
 * indicator. The workflow's reports then set the incubation flags, and at process end
 * workflowContinue chooses next, tryAgain or back. Each back, including those emitted here, runs
 * abortMeasurement, which stops the workflow and sets m_stopRequested so that a later finished
 * report is ignored. deinit stops the timer and drops the workflow connections.
 */
#include "gui/viewmodels/measurement/testviewmodel.h"

#include <QDebug>
#include <QTime>

#include "common/kt7errorinfo.h"
#include "common/measurementworkflowbase.h"
#include "common/notificationhandler.h"
#include "gui/shell/contextaccess.h"
#include "gui/shell/handovertrace.h"

namespace {
constexpr int kCancelWorkflow = 2013;
constexpr int kTestFinished = 5005;
constexpr int kProgressWrap = 100;
constexpr int kProgressStep = 10;

// The start failures that allow one more attempt.
bool offersSecondAttempt(int number)
{
    switch (number) {
    case 2004:
    case 2006:
    case 2007:
    case 2014:
    case 2018:
        return true;
    default:
        return false;
    }
}
} // namespace

TestViewModel::TestViewModel(QObject* parent)
    : AbstractViewModel(parent)
{
    connect(this, &TestViewModel::abortBtnClicked, this, &TestViewModel::OnAbortBtnClicked);
    connect(this, &TestViewModel::back, this, &TestViewModel::abortMeasurement);
    connect(&m_timer, &QTimer::timeout, this, &TestViewModel::updateTestStatus);
}

QString TestViewModel::getDurationInSecondsAsString() const
{
    const int seconds = m_durationInSeconds;
    const QTime time(0, 0, 0);
    // A long incubation keeps its hours instead of showing nothing.
    return time.addSecs(seconds).toString(seconds >= 3600 ? QStringLiteral("h:mm:ss") : QStringLiteral("mm:ss"));
}

void TestViewModel::setIsTryMeasurementAgainAllowed(bool isTryMeasurementAgainAllowed)
{
    // Traced as a handover, then stored without a change signal.
    ViewModelTrace::handOver(this, QStringLiteral("setIsTryMeasurementAgainAllowed(%1)")
                                       .arg(isTryMeasurementAgainAllowed ? "true" : "false"));
    m_isTryMeasurementAgainAllowed = isTryMeasurementAgainAllowed;
}

void TestViewModel::setMeasurementInProgress(bool measurementInProgress)
{
    if (m_measurementInProgress == measurementInProgress)
        return;
    m_measurementInProgress = measurementInProgress;
    emit measurementInProgressChanged(m_measurementInProgress);
}

void TestViewModel::setIncubationInProgress(bool incubationInProgress)
{
    if (m_incubationInProgress == incubationInProgress)
        return;
    m_incubationInProgress = incubationInProgress;
    emit incubationInProgressChanged(m_incubationInProgress);
}

void TestViewModel::doInit()
{
    qDebug() << __func__ << "-" << metaObject()->className();
    MeasurementWorkflowBase* workflow = ContextAccess::workflow(m_context);
    if (!workflow)
        return;
    m_stopRequested = false;
    // Old connections go first so that a repeated doInit does not deliver each workflow signal
    // twice.
    disconnectWorkflow();
    m_workflowConnections
        << connect(workflow, &MeasurementWorkflowBase::incubationStatusChanged, this,
                   &TestViewModel::updateIncubationStatus)
        << connect(workflow, &MeasurementWorkflowBase::incubationFinished, this, &TestViewModel::onIncubationFinished)
        << connect(workflow, &MeasurementWorkflowBase::processFinished, this, &TestViewModel::onMeasurementFinished);
    setMeasurementInProgress(true);
    if (workflow->startRun()) {
        // A timer that is already running is left as it is rather than restarted.
        if (!m_timer.isActive())
            m_timer.start(kTickMs);
        return;
    }
    // The workflow reports why it refused.
    m_isTryMeasurementAgainAllowed = true;
    emit back();
}

void TestViewModel::updateTestStatus()
{
    // Climbs by kProgressStep per tick and drops to 0 on the tick after it has passed
    // kProgressWrap.
    m_progressInPercent = m_progressInPercent > kProgressWrap ? 0 : m_progressInPercent + kProgressStep;
    emit testStatusUpdated(m_progressInPercent);
}

void TestViewModel::updateIncubationStatus(int percent, int seconds)
{
    Q_UNUSED(percent)
    if (seconds > 0)
        setIncubationInProgress(true);
    m_durationInSeconds = seconds;
    emit incubationStatusUpdated(seconds);
}

void TestViewModel::onIncubationFinished()
{
    setIncubationInProgress(false);
}

void TestViewModel::OnAbortBtnClicked()
{
    ContextAccess::show(this, m_context, kCancelWorkflow);
}

void TestViewModel::abortMeasurement()
{
    MeasurementWorkflowBase* workflow = ContextAccess::workflow(m_context);
    if (!workflow)
        return;
    // Set before the stop so that any processFinished that follows is not passed to
    // workflowContinue.
    m_stopRequested = true;
    workflow->stopMeasurement();
    qDebug() << "--- abort Measurement ---";
}

void TestViewModel::onMeasurementFinished(bool status)
{
    // The busy flag drops even for a stopped run.
    setMeasurementInProgress(false);
    if (m_stopRequested)
        return;
    workflowContinue(status);
}

void TestViewModel::workflowContinue(bool status)
{
    if (status) {
        ContextAccess::logTestEvent(m_context, kTestFinished);
        emit next();
        return;
    }
    MeasurementWorkflowBase* workflow = ContextAccess::workflow(m_context);
    NotificationHandler* handler = ContextAccess::notificationHandler(m_context);
    KT7ErrorInfo error;
    if (workflow && workflow->lastError())
        error = *workflow->lastError();

    // A second attempt needs three things: a start failure, permission for another try, and a
    // catalogue number that offersSecondAttempt lists.
    if (handler && error.mode() == Global::measurementstart && m_isTryMeasurementAgainAllowed) {
        Notification first;
        handler->getNotification(first, error);
        if (offersSecondAttempt(first.number())) {
            emit showNotification(first.type(), first.number(), first.header(), first.text(), first.information());
            emit tryAgain();
            return;
        }
    }
    // Every other failure goes to the catalogue again with its mode set to measurement before
    // back.
    error.setMode(Global::measurement);
    showError(error);
    emit back();
}

void TestViewModel::showError(const KT7ErrorInfo& error)
{
    NotificationHandler* handler = ContextAccess::notificationHandler(m_context);
    if (!handler)
        return;
    Notification notification;
    handler->getNotification(notification, error);
    emit showNotification(notification.type(), notification.number(), notification.header(), notification.text(),
                          notification.information());
}

void TestViewModel::disconnectWorkflow()
{
    for (const QMetaObject::Connection& connection : qAsConst(m_workflowConnections))
        disconnect(connection);
    // Cleared so that the next doInit starts from no connections.
    m_workflowConnections.clear();
}

void TestViewModel::deinit()
{
    qDebug() << __func__ << "-" << metaObject()->className();
    m_timer.stop();
    disconnectWorkflow();
    // The fields are set directly, so no change signals go out here.
    m_progressInPercent = 0;
    m_durationInSeconds = 0;
    m_measurementInProgress = false;
    m_incubationInProgress = false;
}
