/*
 * Starts the power-button listener on a worker thread and stops it again. init builds an
 * InputListener, lets it find the button, moves it to a new QThread and starts its loop through a
 * queued startListen. quit and the destructor first raise the shared wake-up event and then end
 * the thread, because the listener's loop holds its thread and keeps it out of the event loop
 * until told to stop.
 */
#include "hardware/inputcaptor.h"

#include <csignal>

#include <QDebug>
#include <QThread>

#include "hardware/inputlistener.h"
#include "hardware/wakeupevent.h"

namespace Hardware {

std::atomic<bool> InputCaptor::_stop{false};

InputCaptor::InputCaptor(QObject* parent)
    : InputCaptor(nullptr, parent)
{
}

InputCaptor::InputCaptor(std::shared_ptr<InputDevice> device, QObject* parent)
    : QObject(parent)
    , m_device(std::move(device))
{
}

InputCaptor::~InputCaptor()
{
    if (m_wakeup)
        m_wakeup->requestStop();
    if (m_thread) {
        m_thread->quit();
        m_thread->wait();
    }
}

bool InputCaptor::init(ServiceCollectionBase* /*services*/)
{
    // A second call returns false without starting another thread.
    if (m_initCalled)
        return false;
    m_initCalled = true;

    // Created without a parent, since Qt only moves parentless objects to another thread.
    auto* listener = new InputListener(m_device);
    if (!listener->init(m_devicePath)) {
        m_lastError = listener->lastError();
        delete listener;
        return false;
    }

    QThread* thread = new QThread(this);
    m_thread = thread;
    m_wakeup = listener->wakeup();
    listener->moveToThread(thread);
    // Both are deleted once the thread finishes; m_thread is a QPointer, so it reads null
    // afterwards.
    connect(thread, &QThread::finished, listener, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // The listener never returns to its event loop while it listens.
    const std::shared_ptr<WakeupEvent> wakeup = m_wakeup;
    connect(this, &InputCaptor::quit, this, [wakeup] { wakeup->requestStop(); });
    connect(this, &InputCaptor::quit, thread, &QThread::quit);
    connect(listener, &InputListener::requestToQuit, this, &InputCaptor::requestToQuit);
    connect(this, &InputCaptor::startListen, listener, &InputListener::startListen,
            Qt::QueuedConnection);
    thread->start(QThread::InheritPriority);
    emit startListen();
    return true;
}

KT7ErrorInfo InputCaptor::lastError() const
{
    return m_lastError;
}

void InputCaptor::signal_handler(int signal)
{
    _stop = true;
    switch (signal) {
    case SIGINT:
        qCritical() << "SIGINT";
        break;
    case SIGTERM:
        qCritical() << "SIGTERM";
        break;
    case SIGHUP:
        qCritical() << "SIGHUP";
        break;
    default:
        break;
    }
}

} // namespace Hardware
