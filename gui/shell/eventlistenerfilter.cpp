/*
 * Counts idle minutes for the objects passed to listenTo and signals a log-off and a shutdown once
 * the limits from the GUI settings are reached. init stores the time list, the log-off minutes and
 * the context, and setNotifyIntervals derives the limits from them. eventFilter resets the count
 * on input, and the one-minute timer advances it through countDownCounter while the instrument is
 * ready or in error. With both limits at -1 the timer is stopped.
 */
#include "gui/shell/eventlistenerfilter.h"

#include <QDebug>
#include <QEvent>
#include <new>

#include "common/contextbase.h"
#include "common/guisettings.h"
#include "common/instrumentstatus.h"
#include "common/kt7settings.h"
#include "common/servicecollectionbase.h"

EventListenerFilter* EventListenerFilter::_instance = nullptr;

EventListenerFilter* EventListenerFilter::instance(QObject* parent)
{
    if (!_instance) {
        // The nothrow new returns null instead of throwing; the parent is only used on this first
        // call.
        _instance = new (std::nothrow) EventListenerFilter(parent);
        if (!_instance)
            qCritical() << __FILE__ << __LINE__ << "instance" << "EventListenerFilter is not created";
    }
    return _instance;
}

EventListenerFilter::EventListenerFilter(QObject* parent)
    : QObject(parent)
{
    m_timer.setInterval(kTickMs);
    connect(&m_timer, SIGNAL(timeout()), this, SLOT(countDownCounter()));
}

EventListenerFilter::~EventListenerFilter()
{
    // Destroyed with its parent: the next instance() call makes a new one.
    if (_instance == this)
        _instance = nullptr;
}

void EventListenerFilter::init(const QList<int>& timeList, int logOffMinutes, ContextBase* context)
{
    if (timeList != m_timeList)
        m_timeList = timeList;
    m_logOffMinutes = logOffMinutes;
    m_context = context;
    setNotifyIntervals();
}

void EventListenerFilter::setNotifyIntervals()
{
    m_logOffRequested = false;
    // All limits and the count start off before the settings are read.
    m_logOffLimit = -1;
    m_idleCounter = -1;

    const GuiSettings* settings = nullptr;
    if (m_context && m_context->services() && m_context->services()->settings())
        settings = m_context->services()->settings()->guiSettings();
    m_shutdownLimit = -1;
    if (settings) {
        const int shutdownMode = settings->deviceAutoShutdownMode();
        // Log-off counts only when userLogOutMode and isUacActive both hold; its limit is the
        // minutes given to init.
        if (settings->userLogOutMode() && settings->isUacActive())
            m_logOffLimit = m_logOffMinutes;
        // For example, mode 1 with the list {15, 30, 60} gives 30 minutes; a mode outside the list
        // leaves shutdown off.
        if (shutdownMode >= 0 && shutdownMode < m_timeList.size())
            m_shutdownLimit = m_timeList.at(shutdownMode);
    }

    if (isOn()) {
        qCritical() << "switched on --> autologoff or auto shutdown active" << m_shutdownLimit
                    << m_logOffLimit;
        ++m_idleCounter;
        restartTimer();
    } else {
        qCritical() << "switched off --> autologoff and auto shutdown inactive";
        m_timer.stop();
    }
}

void EventListenerFilter::listenTo(QObject* object)
{
    if (object)
        object->installEventFilter(this);
}

void EventListenerFilter::restartTimer()
{
    if (!isOn())
        return;
    // start restarts a running timer, so the next tick falls a full minute after the last input.
    m_timer.start(kTickMs);
}

bool EventListenerFilter::eventFilter(QObject* watched, QEvent* event)
{
    // On the instrument the user touches; on a PC the same work is clicks,
    // wheel turns and typing. A click made from a touch only restarts the
    // count again. Moving the mouse alone is no work.
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
    case QEvent::KeyPress:
        if (isOn()) {
            m_idleCounter = 0;
            m_logOffRequested = false;
            restartTimer();
        }
        break;
    default:
        break;
    }
    // The base filter returns false, so the event still reaches its target.
    return QObject::eventFilter(watched, event);
}

bool EventListenerFilter::instrumentIdle() const
{
    // The status is process-wide: without the services' object a local one reads the same value.
    const InstrumentStatus local;
    const InstrumentStatus* status = &local;
    if (m_context && m_context->services() && m_context->services()->iswStatus())
        status = m_context->services()->iswStatus();
    const InstrumentStatus::DeviceStatus state = status->state();
    return state == InstrumentStatus::DeviceReady || state == InstrumentStatus::DeviceError;
}

void EventListenerFilter::countDownCounter()
{
    if (!isOn())
        return;
    if (instrumentIdle()) {
        ++m_idleCounter;
    } else {
        // Any other instrument state counts as activity: the count and the log-off flag reset.
        m_idleCounter = 0;
        m_logOffRequested = false;
    }

    if (m_logOffLimit >= 0 && m_idleCounter >= m_logOffLimit) {
        if (!m_logOffRequested) {
            qCritical() << "user logout" << m_idleCounter << m_logOffLimit;
            emit requestUserLogoff();
        }
        m_logOffRequested = true;
        // With shutdown off, the count restarts after a log-off: a limit of 5 means a new request
        // every 5 idle minutes.
        if (m_shutdownLimit == -1) {
            m_idleCounter = 0;
            m_logOffRequested = false;
            return;
        }
    }
    // With log-off at 5 and shutdown at 30, log-off fires once at 5 and shutdown fires at 30, then
    // again on every further idle tick.
    if (m_shutdownLimit >= 0 && m_idleCounter >= m_shutdownLimit) {
        qCritical() << "shutdown" << m_idleCounter << m_shutdownLimit;
        emit requestShutdown();
    }
}
