#ifndef INITIALIZEVIEWMODEL_H
#define INITIALIZEVIEWMODEL_H

#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariant>

#include "common/global.h"
#include "gui/shell/abstractviewmodel.h"

class Notification;

// The start-up screen: applies the SSH, cassette-check and brightness
// settings, runs the start-up check on the measurement worker while a ring
// turns, reports its outcome and a software update applied before this
// start, then leaves to the login or the home screen, telling the home
// screen whether measurements may start.
class InitializeViewModel : public AbstractViewModel
{
    Q_OBJECT
    Q_PROPERTY(int progressInPercent READ getProgressInPercent NOTIFY testStatusUpdated)
public:
    explicit InitializeViewModel(QObject* parent = nullptr);

    int getProgressInPercent() const { return m_progressInPercent; }

    void deinit() override;
    void doInit() override;

    // Starts the check on the worker and the ring; false when it could not start.
    bool startUpCheck();

signals:
    void next(bool showRunTestBtn);
    void openLogin(bool showRunTestBtn);
    void testStatusUpdated(int progressInPercent);
    void showNotification(Global::NotificationType type, int id, QString header, QString description, QString information);
    void showNotificationComplete(QVariant notification);

private slots:
    void statusUpdate();
    void onCalibrationFinished(bool status, QVariant error);

private:
    void applySystemSettings();
    void reportUpdate();
    // Logged and shown.
    void showFromTable(int number);
    // To login with user access control, else home.
    void leave(bool showRunTestBtn);

    QTimer m_statusTimer;
    int m_progressInPercent = 0;
};

#endif // INITIALIZEVIEWMODEL_H
