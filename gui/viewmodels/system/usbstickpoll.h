#ifndef USBSTICKPOLL_H
#define USBSTICKPOLL_H

#include <QObject>
#include <QStringList>
#include <QTimer>

class ExportHandling;

// The stick screens' poll and stick handling: a repeating tick while the
// screen is shown, exactly one stick, mounted only for the transfer.
class UsbStickPoll : public QObject
{
    Q_OBJECT
public:
    enum class Sticks { None, One, Several };
    static constexpr int IntervalMs = 1500;

    explicit UsbStickPoll(QObject* parent = nullptr);

    void setExportHandling(ExportHandling* handling) { m_handling = handling; }
    ExportHandling* exportHandling() const { return m_handling; }
    void start();
    void stop();
    bool isActive() const { return m_timer.isActive(); }

    // Looks for sticks; with one, it becomes the device to mount.
    Sticks recognize();
    // Mounts the recognized stick and keeps it as the device in use.
    bool mount();
    void unmount();
    // Whether the device in use is still plugged in.
    bool deviceStillThere();
    static QString removedText() { return tr("USB stick removed"); }
    // Why a transfer failed when the device in use went: removedText, then
    // the details, so a cut display still shows it. Empty while it is there.
    QString removedReason(const QString& details = QString());
    // Forgets the devices and sets the progress to 0.
    void reset();

    // The progress a tick shows: 10, 20, ... 110, then 0 again. False when
    // it wrapped to 0; that tick does nothing else.
    bool advanceProgress();
    int progress() const { return m_progress; }

signals:
    void tick();

private:
    QTimer m_timer;
    ExportHandling* m_handling = nullptr;
    QStringList m_devices;
    QString m_deviceInUse;
    int m_progress = 0;
};

#endif // USBSTICKPOLL_H
