#ifndef SECURITYVIEWMODEL_H
#define SECURITYVIEWMODEL_H

#include <QObject>
#include <QString>
#include <QTimer>

#include "common/global.h"
#include "gui/shell/abstractviewmodel.h"

class GuiSettings;

// The two remote entry points, the SSH service and the studio link. The
// choices take effect at the next start, so a save restarts the instrument
// after a pause in which the operator reads the confirmation; a save that
// failed restarts nothing and shows the stored choices again.
class SecurityViewModel : public AbstractViewModel
{
    Q_OBJECT
    Q_PROPERTY(bool sshActive READ getSshActive WRITE setSshActive NOTIFY sshChanged)
    Q_PROPERTY(bool usbActive READ getUsbActive WRITE setUsbActive NOTIFY usbChanged)
public:
    static const int restartDelayMs = 6000;

    explicit SecurityViewModel(QObject* parent = nullptr);

    bool getSshActive() const { return m_sshActive; }
    bool getUsbActive() const { return m_usbActive; }

    Q_INVOKABLE void saveSecuritySettings();
    bool isRestartPending() const { return m_restart.isActive(); }

    void doInit() override;
    void deinit() override;

public slots:
    void setSshActive(bool sshActive);
    void setUsbActive(bool usbActive);

signals:
    void back();
    void home();
    void sshChanged(bool sshActive);
    void usbChanged(bool usbActive);
    void showNotification(Global::NotificationType type, int id, QString header, QString description,
                          QString information);

private slots:
    void onResetDevice();

private:
    void showStoredSettings(const GuiSettings& gui);

    bool m_sshActive = false;
    bool m_usbActive = false;
    QTimer m_restart;
};

#endif // SECURITYVIEWMODEL_H
