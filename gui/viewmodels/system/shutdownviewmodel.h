#ifndef SHUTDOWNVIEWMODEL_H
#define SHUTDOWNVIEWMODEL_H

#include <QList>
#include <QObject>

#include "common/global.h"
#include "gui/shell/abstractviewmodel.h"

class GuiSettings;

// The shut-down settings screen: after how many idle minutes the
// instrument switches itself off and whether an idle user is logged off.
// A touched option is stored and handed to the idle watchdog at once (one
// the settings did not take is shown with the stored option again); the
// watchdog's fixed tables come from here too.
class ShutDownViewModel : public AbstractViewModel
{
    Q_OBJECT
    Q_PROPERTY(int userLogOutMode READ getUserLogOutMode WRITE setUserLogOutMode NOTIFY userLogOutModeChanged)
    Q_PROPERTY(int deviceShutdownMode READ getDeviceShutdownMode WRITE setDeviceShutdownMode NOTIFY
                   deviceShutdownModeChanged)
    Q_PROPERTY(bool isUacActive READ getUacActive NOTIFY uacActiveChanged)
public:
    explicit ShutDownViewModel(QObject* parent = nullptr);

    // Read from the GUI settings on every call, so the screen follows a
    // change made elsewhere; the held value without settings.
    int getUserLogOutMode();
    int getDeviceShutdownMode();
    bool getUacActive() const;

    // Idle minutes before the shut-down, by shut-down mode; -1 is off.
    QList<int> getShutdownTimeList() const { return m_shutdownTimeList; }
    // Idle minutes before an automatic log-off.
    int getUserLogoffTime() const { return m_userLogoffTime; }

    void doInit() override;
    void deinit() override;

public slots:
    void setUserLogOutMode(int userLogOutMode);
    void setDeviceShutdownMode(int deviceShutdownMode);

signals:
    void back();
    void home();
    void userLogOutModeChanged(int userLogOutMode);
    void deviceShutdownModeChanged(int deviceShutdownMode);
    void uacActiveChanged(bool isUacActive);
    void showNotification(Global::NotificationType type, int id, QString header, QString description,
                          QString information);

private:
    GuiSettings* guiSettings() const;
    static void applyToWatchdog();

    int m_userLogOutMode = 1;
    int m_deviceShutdownMode = 3;
    const QList<int> m_shutdownTimeList{-1, 30, 60, 120};
    const int m_userLogoffTime = 10;
    bool m_uacActive = false;
};

#endif // SHUTDOWNVIEWMODEL_H
