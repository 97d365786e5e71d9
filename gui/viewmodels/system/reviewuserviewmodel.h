#ifndef REVIEWUSERVIEWMODEL_H
#define REVIEWUSERVIEWMODEL_H

#include <QObject>
#include <QString>

#include "common/global.h"
#include "gui/shell/abstractviewmodel.h"
#include "gui/viewmodels/system/userlistmodel.h"

// The user management screen: the accounts as tiles, the user access
// control switch (written to the GUI settings only when the screen is left;
// a failed save shows a notice and the stored state)
// and the deletion of selected accounts.
class ReviewUserViewModel : public AbstractViewModel
{
    Q_OBJECT
    Q_PROPERTY(UserListModel* userList READ getUserList CONSTANT)
    Q_PROPERTY(bool uacActive READ getUacActive WRITE setUacActive NOTIFY uacActiveChanged)
public:
    explicit ReviewUserViewModel(QObject* parent = nullptr);

    UserListModel* getUserList() { return &m_userList; }
    bool getUacActive() const { return m_uacActive; }
    void setUacActive(int uacActive);

    // Deletes the selected accounts (never the built-in administrator) and goes back.
    Q_INVOKABLE void deleteSelected();

    void deinit() override;
    void doInit() override;

signals:
    void back();
    void home();
    // The password is never known here: userPass is always empty.
    void openEditUser(QString userId, QString userRole, QString userPass, bool editMode);
    void uacActiveChanged(int uacActive);
    void showNotification(Global::NotificationType type, int id, QString header, QString description,
                          QString information);

private:
    UserListModel m_userList;
    bool m_uacActive = false;
};

#endif // REVIEWUSERVIEWMODEL_H
