/*
 * Declares the home viewmodel's QML properties, navigation signals and slots. date and time share
 * the argument-less currentDateTimeChanged signal, so one emit refreshes both texts, each
 * formatted from the same snapshot when it is read. connectStatus can be written through its
 * property even though its setter is a private slot, because moc calls the setter. The clock timer
 * is held by value, so it lives and dies with the object.
 */
#ifndef HOMEVIEWMODEL_H
#define HOMEVIEWMODEL_H

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariant>

#include "gui/shell/abstractviewmodel.h"

// The home screen: user, date and time, the host link's state and offered
// update, and the ways to results, system, log-out and a new test. While it
// is shown the host status loop runs.
class HomeViewModel : public AbstractViewModel
{
    Q_OBJECT
    Q_PROPERTY(QString userName READ getUserName WRITE setUserName NOTIFY userNameChanged)
    Q_PROPERTY(QString date READ getDate NOTIFY currentDateTimeChanged)
    Q_PROPERTY(QString time READ getTime NOTIFY currentDateTimeChanged)
    Q_PROPERTY(bool initCheck READ getInitCheck WRITE setInitCheck NOTIFY initCheckChanged)
    Q_PROPERTY(bool isUacActive READ getUacActive NOTIFY uacActiveChanged)
    Q_PROPERTY(int connectStatus READ getConnectStatus WRITE setConnectStatus NOTIFY connectStatusChanged)
    Q_PROPERTY(bool isUpdateAvailable READ getUpdateAvailable WRITE setUpdateAvailable NOTIFY updateAvailableChanged)
public:
    explicit HomeViewModel(QObject* parent = nullptr);

    QString getUserName() const { return m_userName; }
    // Formatted on each read from m_currentDateTime, not stored as text.
    QString getDate() const;
    QString getTime() const;
    bool getInitCheck() const { return m_initCheck; }
    bool getUacActive() const { return m_isUacActive; }
    // 0 host link off, 1 host reachable, 2 host not reachable or no answer yet.
    int getConnectStatus() const { return m_connectStatus; }
    bool getUpdateAvailable() const { return m_isUpdateAvailable; }

    void deinit() override;
    void doInit() override;

    // Public, so the shell can start the test path directly; it currently only emits
    // startFastTrack.
    void selectCurrentMode();

signals:
    // startWorkflow and logout are also connected to this object's own slots in the constructor.
    void startWorkflow();
    void startFailSafe();
    void startFastTrack();
    void logout();
    void reviewResults();
    void openSystem();
    void openLogin();
    void userNameChanged(QString userName);
    // No argument: QML re-reads both date and time when it fires.
    void currentDateTimeChanged();
    void initCheckChanged(bool initCheck);
    void uacActiveChanged(bool isUacActive);
    void connectStatusChanged(int connectStatus);
    void updateAvailableChanged(bool isUpdateAvailable);

public slots:
    void setUserName(QString userName);
    void setInitCheck(bool initCheck);
    void onLogout();
    void setUpdateAvailable(bool isUpdateAvailable);

private slots:
    void changeCurrentDateTime();
    void onStartWorkflow();
    // Private, but still usable as the property's WRITE because moc calls it through the
    // meta-object.
    void setConnectStatus(int connectStatus);
    void onEndTestConnection(bool succeed, QVariant error, QByteArray data);
    void onEndIsIswUpdateAvailable(bool succeed, QVariant error, QByteArray data);
    void private_GoToInsertBarcode();

private:
    void loadUser();
    void startHostLoop();

    // A snapshot taken on each clock tick; between ticks, date and time show the same moment.
    QDateTime m_currentDateTime;
    QTimer m_clockTimer;
    QString m_userName;
    QString m_dateFormat;
    bool m_isUacActive = false;
    bool m_initCheck = false;
    // Starts at 0 (link off) until startHostLoop sets it.
    int m_connectStatus = 0;
    bool m_isUpdateAvailable = false;
};

#endif // HOMEVIEWMODEL_H
