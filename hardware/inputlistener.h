#ifndef HARDWARE_INPUTLISTENER_H
#define HARDWARE_INPUTLISTENER_H

#include <memory>

#include <linux/input.h>

#include <QObject>
#include <QString>

#include "common/kt7errorinfo.h"
#include "hardware/hardwareerror.h"
#include "hardware/inputdevice.h"

namespace Hardware {

class WakeupEvent;

// Finds the power button's evdev node and, on its own thread, waits for its
// events. Once the button has been held for the threshold (500 ms) it records
// message 29 and emits requestToQuit, then goes on listening.
class InputListener : public QObject
{
    Q_OBJECT
public:
    explicit InputListener(QObject* parent = nullptr);
    // Runs on the given device layer instead of the kernel's.
    explicit InputListener(std::shared_ptr<InputDevice> device, QObject* parent = nullptr);
    ~InputListener() override;

    // Searches "/dev/input/" for the button; the given path stays when none is found.
    bool init(const QString& path);
    // Whether the node is the power button.
    bool deviceInfo(const QString& path);
    // Reads and handles one batch of events; 1 when the button was held long
    // enough. The next timeout in ms goes to timeout (0: none) when a power
    // key event sets one.
    bool readEvents(int descriptor, double* timeout);
    // The hold-time state machine; the time left until the threshold in ms
    // (0 or less: reached).
    double handlePowerButtonPressedEvent(const input_event* event);

    KT7ErrorInfo lastError() const;
    QString devicePath() const { return m_devicePath; }
    // Ends the listening loop from any thread, also before it has begun.
    void requestStop();
    std::shared_ptr<WakeupEvent> wakeup() const { return m_wakeup; }

signals:
    void requestToQuit();

public slots:
    void reset();
    // The listening loop; returns (false) when stopped or when the device
    // cannot be opened or has gone.
    bool startListen();

private:
    int openDevice(const QString& path);
    void raiseOpenError(int error, const QString& path);
    void requestPowerOff(double& timeout);
    void clearPress();

    KT7ErrorInfo m_lastError;
    HardwareError m_errorTable;
    QString m_devicePath;
    int m_descriptor = -1;
    std::shared_ptr<WakeupEvent> m_wakeup;
    long long m_pressSeconds = 0;
    long long m_pressMicroseconds = 0;
    double m_holdTime = 0.0;
    double m_threshold = 500.0;
    bool m_pressed = false;
    // Set by readEvents: the device reported its end, or a read failed.
    bool m_endOfInput = false;
    bool m_readFailed = false;
    std::shared_ptr<InputDevice> m_device;
};

} // namespace Hardware

#endif // HARDWARE_INPUTLISTENER_H
