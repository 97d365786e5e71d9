#ifndef HARDWARE_USB_MOUNTER_H
#define HARDWARE_USB_MOUNTER_H

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>

namespace Hardware {

// Finds the one USB stick, mounts it on the instrument's USB folder and
// unmounts it again. Mounting runs in the background and ends with
// mountingFinished, so the owner's thread needs an event loop.
class USBMounter : public QObject
{
    Q_OBJECT
public:
    explicit USBMounter(QObject* parent = nullptr);
    ~USBMounter() override;

    // 0: exactly one stick, its first listed device is the only entry of
    // devices; 1: more than one stick, devices emptied; -1: none (or blkid
    // failed), devices unchanged.
    int recognizedUSBDevices(QStringList& devices);
    // False when refused (logged, no signal) because a mount is still going
    // on; otherwise exactly one mountingFinished follows.
    bool mountUsb(const QString& device);
    void umountUsb();

    QString mountPoint() const;
    // A mount that has not ended by then is killed and reported failed.
    void setMountTimeout(int milliseconds);

signals:
    void mountingFinished(bool success, const QString& outputFilePath);

private slots:
    void onMountingFinished(int exitCode, QProcess::ExitStatus exitStatus);

private:
    void onMountError(QProcess::ProcessError error);
    void reportMountFailure();

    const QString m_devicePrefix;
    const QString m_mountPoint;
    QString m_device;
    QProcess m_mountProcess;
    QTimer m_mountTimer;
};

} // namespace Hardware

#endif // HARDWARE_USB_MOUNTER_H
