#ifndef EDITUSERVIEWMODEL_H
#define EDITUSERVIEWMODEL_H

#include <QObject>
#include <QString>

#include "common/global.h"
#include "gui/shell/abstractviewmodel.h"

// Stand-in with the signals, setters and getters the screen controller uses;
// it records the calls it receives (see standinrecord.h) and does no screen work.
class EditUserViewModel : public AbstractViewModel
{
    Q_OBJECT
public:
    explicit EditUserViewModel(QObject* parent = nullptr);
    Q_INVOKABLE void setUserId(const QString& userId);
    Q_INVOKABLE void setRole(const QString& role);
    Q_INVOKABLE void setPwd(const QString& pwd);
    Q_INVOKABLE void setEditMode(bool editMode);

    void deinit() override;
    void doInit() override;

signals:
    void back();
    void home();
    void showNotification(Global::NotificationType type, int id, QString header, QString description, QString information);
    void userIdChanged(QString userId);
    void roleChanged(QString role);
    void pwdChanged();
    void editModeChanged(bool editMode);

private:
    QString m_userId;
    QString m_role;
    QString m_pwd;
    bool m_editMode = false;
};

#endif // EDITUSERVIEWMODEL_H
