#ifndef HARDWARE_INPUTCAPTOR_H
#define HARDWARE_INPUTCAPTOR_H

#include <atomic>
#include <memory>

#include <QObject>
#include <QPointer>
#include <QString>

#include "common/kt7errorinfo.h"
#include "hardware/hardwareerror.h"
#include "hardware/inputdevice.h"

class QThread;
class ServiceCollectionBase;

namespace Hardware {

class WakeupEvent;

// The power button as the services see it: runs an InputListener on a
// thread of its own and relays its requestToQuit. quit (or destruction)
// ends the listener's wait and joins the thread.
class InputCaptor : public QObject
{
    Q_OBJECT
public:
    explicit InputCaptor(QObject* parent = nullptr);
    // Runs on the given device layer instead of the kernel's.
    explicit InputCaptor(std::shared_ptr<InputDevice> device, QObject* parent = nullptr);
    ~InputCaptor() override;

    // Finds the button and starts listening; false when called before, or
    // when no button was found.
    bool init(ServiceCollectionBase* services);
    KT7ErrorInfo lastError() const;

    static void signal_handler(int signal);
    static std::atomic<bool> _stop;

signals:
    void requestToQuit();
    void quit();
    void startListen();

private:
    bool m_initCalled = false;
    KT7ErrorInfo m_lastError;
    HardwareError m_errorTable;
    QString m_devicePath = QStringLiteral("/dev/input/event1");
    QPointer<QThread> m_thread;
    // Outlives the listener, so a stop can never reach a deleted object.
    std::shared_ptr<WakeupEvent> m_wakeup;
    std::shared_ptr<InputDevice> m_device;
};

} // namespace Hardware

#endif // HARDWARE_INPUTCAPTOR_H
