#ifndef EDITUSERVIEWMODEL_H
#define EDITUSERVIEWMODEL_H

#include <QObject>
#include <QString>

#include "common/global.h"
#include "gui/shell/abstractviewmodel.h"

class DataBaseUser;
class Notification;

// The edit user screen: adds an account or changes the role and password
// of one. No password can be read back: the screen's field starts empty,
// and an empty password on a change keeps the stored one.
class EditUserViewModel : public AbstractViewModel
{
    Q_OBJECT
    Q_PROPERTY(bool editMode READ getEditMode WRITE setEditMode NOTIFY editModeChanged)
    Q_PROPERTY(QString userId READ getUserId WRITE setUserId NOTIFY userIdChanged)
    Q_PROPERTY(QString role READ getRole WRITE setRole NOTIFY roleChanged)
    Q_PROPERTY(QString keyboardLocale READ getKeyboardLocale NOTIFY keyboardLocaleChanged)
public:
    explicit EditUserViewModel(QObject* parent = nullptr);

    bool getEditMode() const { return m_editMode; }
    QString getUserId() const { return m_userId; }
    QString getRole() const { return m_role; }
    QString getKeyboardLocale() const { return m_keyboardLocale; }

    Q_INVOKABLE void insertUser(QString userid, QString role, QString pass);
    Q_INVOKABLE void updateUser(QString userid, QString role, QString pass);

    void deinit() override;
    void doInit() override;

public slots:
    void setEditMode(bool editMode);
    void setUserId(const QString& userId);
    // Takes nothing: the hand-over carries no stored password.
    void setPwd(const QString& pwd);
    void setRole(const QString& role);

signals:
    void back();
    void home();
    void editModeChanged(bool editMode);
    void userIdChanged(QString userId);
    void roleChanged(QString role);
    void showNotification(Global::NotificationType type, int id, QString header, QString description, QString information);
    void keyboardLocaleChanged(QString keyboardLocale);

private:
    // The user database when the current role may change accounts, else null.
    DataBaseUser* administeredUsers(const char* operation);
    // False, with notification 2000, for an id no one could type at the login.
    bool acceptUserId(const QString& userId);
    // Shows the database's last error through the catalogue.
    void showDatabaseError(const DataBaseUser& users);
    void show(const Notification& notification);

    bool m_editMode = false;
    QString m_userId;
    QString m_role;
    QString m_keyboardLocale;
};

#endif // EDITUSERVIEWMODEL_H
