#ifndef LOGINVIEWMODEL_H
#define LOGINVIEWMODEL_H

#include <QObject>
#include <QString>

#include "common/global.h"
#include "gui/shell/abstractviewmodel.h"

// The login screen: checks user id and password against the user database
// and makes a known user the current one. The password passes through the
// check only: it is kept, logged and written nowhere.
class LoginViewModel : public AbstractViewModel
{
    Q_OBJECT
    Q_PROPERTY(QString userName READ getUserName WRITE setUserName NOTIFY userNameChanged)
    Q_PROPERTY(QString keyboardLocale READ getKeyboardLocale NOTIFY keyboardLocaleChanged)
public:
    explicit LoginViewModel(QObject* parent = nullptr);

    QString getUserName() const { return m_userName; }
    QString getKeyboardLocale() const { return m_keyboardLocale; }

    void deinit() override;
    void doInit() override;

signals:
    void next();
    void userNameChanged(QString userName);
    // The screen's entry point.
    void checkLoginData(QString username, QString userpass);
    void showNotification(Global::NotificationType type, int id, QString header, QString description, QString information);
    void keyboardLocaleChanged(QString keyboardLocale);

private slots:
    void setUserName(QString userName);
    void onCheckLoginData(QString username, QString userpass);

private:
    QString m_userName;
    QString m_role;
    QString m_keyboardLocale;
};

#endif // LOGINVIEWMODEL_H
