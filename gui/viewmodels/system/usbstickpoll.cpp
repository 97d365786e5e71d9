/*
 * Keeps the update screen's repeating tick and what it has learned of the stick between ticks: the
 * device list passed to usbRecognized, the device a mount was tried on, and a progress counter.
 * The owner calls recognize, then mount. removedReason then asks whether that same device is still
 * present.
 */
#include "gui/viewmodels/system/usbstickpoll.h"

#include "servicecollection/exporthandling.h"

UsbStickPoll::UsbStickPoll(QObject* parent)
    : QObject(parent)
{
    m_timer.setInterval(IntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &UsbStickPoll::tick);
}

void UsbStickPoll::start()
{
    if (!m_timer.isActive())
        m_timer.start();
}

void UsbStickPoll::stop()
{
    m_timer.stop();
}

UsbStickPoll::Sticks UsbStickPoll::recognize()
{
    if (!m_handling)
        return Sticks::None;
    // An answer of 0 means one stick and 1 means several; any other answer counts as none.
    switch (m_handling->usbRecognized(m_devices)) {
    case 0:
        return Sticks::One;
    case 1:
        return Sticks::Several;
    default:
        return Sticks::None;
    }
}

bool UsbStickPoll::mount()
{
    if (!m_handling || m_devices.isEmpty())
        return false;
    // In use from the try on: a failed mount can tell a pulled stick.
    m_deviceInUse = m_devices.first();
    return m_handling->mountUsb(m_deviceInUse);
}

void UsbStickPoll::unmount()
{
    // umount blocks the GUI thread: run it only when something is mounted.
    if (m_handling && m_handling->isUsbConnected())
        m_handling->umountUsb();
}

bool UsbStickPoll::deviceStillThere()
{
    return m_handling && m_handling->isUsbConnected(m_deviceInUse);
}

QString UsbStickPoll::removedReason(const QString& details)
{
    if (deviceStillThere())
        return QString();
    return details.isEmpty() ? removedText() : removedText() + QStringLiteral(": ") + details;
}

void UsbStickPoll::reset()
{
    m_devices.clear();
    m_deviceInUse.clear();
    m_progress = 0;
}

bool UsbStickPoll::advanceProgress()
{
    // From 0 it counts 10 up to 110 over eleven ticks. The twelfth tick resets it to 0 and returns
    // false, so that tick only shows progress.
    if (m_progress > 100) {
        m_progress = 0;
        return false;
    }
    m_progress += 10;
    return true;
}
