/*
 * Runs the cassette-insertion screen. doInit picks the instruction mode from the current method
 * and run data, and when a second start attempt is flagged it starts a one-second timer that
 * counts down. Each timeout publishes the seconds left; once the count has passed
 * kCountDownSeconds a notification is shown and the screen goes back. The start and home buttons
 * reach it as signals connected in the constructor, and deinit stops the timer and clears the
 * second-attempt flag.
 */
#include "gui/viewmodels/measurement/cassetteinsertviewmodel.h"

#include <QDebug>

#include "common/datacollectionbase.h"
#include "datahandling/model/method.h"
#include "datahandling/model/rundata.h"
#include "gui/shell/contextaccess.h"
#include "gui/shell/handovertrace.h"

namespace {
constexpr int kCassetteCancelWorkflow = 2013;
constexpr int kTimeout = 2019;
constexpr int kTestStarted = 5004;
}

CassetteInsertViewModel::CassetteInsertViewModel(QObject* parent)
    : AbstractViewModel(parent)
{
    connect(this, &CassetteInsertViewModel::startMeasurementButtonClicked, this,
            &CassetteInsertViewModel::onStartMeasurement);
    connect(this, &CassetteInsertViewModel::homeButtonClicked, this, &CassetteInsertViewModel::onShowNotification);
    connect(&m_timer, &QTimer::timeout, this, &CassetteInsertViewModel::updateStatus);
}

void CassetteInsertViewModel::setMode(int mode)
{
    if (m_mode == mode)
        return;
    m_mode = mode;
    emit modeChanged(m_mode);
}

void CassetteInsertViewModel::setStartMeasurementAgainActive(bool startMeasurementAgainActive)
{
    // Every call is traced, including ones that change nothing, so each hand-over shows up in the
    // log.
    ViewModelTrace::handOver(this, QStringLiteral("setStartMeasurementAgainActive(%1)")
                                       .arg(startMeasurementAgainActive ? "true" : "false"));
    if (m_startMeasurementAgainActive == startMeasurementAgainActive)
        return;
    m_startMeasurementAgainActive = startMeasurementAgainActive;
    emit startMeasurementAgainActiveChanged(m_startMeasurementAgainActive);
}

void CassetteInsertViewModel::doInit()
{
    qDebug() << __func__ << "-" << metaObject()->className();
    setCurrentMode();
    if (m_startMeasurementAgainActive) {
        qDebug() << "--- Start count down ---";
        m_ticks = 0;
        m_timer.start(kTickMs);
    }
}

void CassetteInsertViewModel::setCurrentMode()
{
    // Falls back to 1 (insert only) when data, method or run data is missing.
    m_mode = 1;
    const DataCollectionBase* data = ContextAccess::dataModel(m_context);
    if (!data || !data->currentMethod() || !data->currentRunData())
        return;
    // Mode 0 only when incubation is not switched off for this run and the method has a positive
    // maximum incubation time.
    if (!data->currentRunData()->incuTimeSwitchOff() && data->currentMethod()->maxIncubationTime() > 0)
        m_mode = 0;
}

void CassetteInsertViewModel::updateStatus()
{
    // With m_ticks starting at 0, the first 31 timeouts publish 30 down to 0; the 32nd, with
    // m_ticks at 31, shows the timeout and goes back.
    if (m_ticks > kCountDownSeconds) {
        // The timer keeps running until the state is left.
        ContextAccess::show(this, m_context, kTimeout);
        emit back();
        return;
    }
    m_countDownInPercent = kCountDownSeconds - m_ticks;
    ++m_ticks;
    emit countDownInPercentChanged(m_countDownInPercent);
}

void CassetteInsertViewModel::onStartMeasurement()
{
    // The test-start event is logged before leaving for the next screen.
    ContextAccess::logTestEvent(m_context, kTestStarted);
    emit next();
}

void CassetteInsertViewModel::onShowNotification()
{
    ContextAccess::show(this, m_context, kCassetteCancelWorkflow);
}

void CassetteInsertViewModel::deinit()
{
    qDebug() << __func__ << "-" << metaObject()->className();
    // -1 marks no mode; doInit always sets it again.
    m_mode = -1;
    m_ticks = 0;
    m_countDownInPercent = 0;
    if (m_timer.isActive()) {
        m_timer.stop();
        qDebug() << "--- Stop count down ---";
    }
    // Not a hand-over: the state is left.
    if (m_startMeasurementAgainActive) {
        m_startMeasurementAgainActive = false;
        emit startMeasurementAgainActiveChanged(false);
    }
}
