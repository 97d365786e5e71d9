/*
 * Checks the credentials the screen sends through checkLoginData, which the constructor connects
 * to onCheckLoginData. The database check returns the user's role through an out parameter. On
 * success the role is kept, user and role go into the GUI settings and next is emitted; on failure
 * a kLoginFailed notification is shown and a critical line logged. doInit prefills the current
 * user's name and the keyboard locale; deinit drops the role.
 */
#include "gui/viewmodels/system/loginviewmodel.h"

#include <QDebug>

#include "common/contextbase.h"
#include "common/guisettings.h"
#include "common/notification.h"
#include "common/notificationhandler.h"
#include "common/servicecollectionbase.h"
#include "datahandling/database/databaseuser.h"
#include "gui/shell/contextaccess.h"

namespace {

const int kLoginFailed = 2025;
const int kUserLoggedIn = 5002;

} // namespace

LoginViewModel::LoginViewModel(QObject* parent)
    : AbstractViewModel(parent)
{
    connect(this, &LoginViewModel::checkLoginData, this, &LoginViewModel::onCheckLoginData);
}

void LoginViewModel::doInit()
{
    qDebug() << "doInit - LoginViewModel";
    const GuiSettings* gui = ContextAccess::guiSettings(m_context);
    if (!gui)
        return;
    // Emits userNameChanged only when the name differs.
    setUserName(gui->currentUser());
    m_keyboardLocale = gui->selectedLocale();
}

void LoginViewModel::deinit()
{
    qDebug() << "deinit - LoginViewModel";
    // The role is dropped whenever the screen is left.
    m_role.clear();
}

void LoginViewModel::setUserName(QString userName)
{
    if (m_userName == userName)
        return;
    m_userName = userName;
    emit userNameChanged(m_userName);
}

void LoginViewModel::onCheckLoginData(QString username, QString userpass)
{
    // Without a context or services the check does not run and the screen gets no answer.
    ServiceCollectionBase* services = m_context ? m_context->services() : nullptr;
    if (!services)
        return;
    GuiSettings* gui = ContextAccess::guiSettings(m_context);
    NotificationHandler* handler = services->notificationHandler();
    DataBaseUser* users = services->databaseUser();
    QString role;
    // A missing user database counts as an unknown user and takes the failure path.
    const bool known = users && users->checkLogin(username, userpass, role);
    Notification notification;
    if (known) {
        m_role = role;
        // Without GUI settings the login still goes on, but the current user is not recorded.
        if (gui) {
            gui->setCurrentUser(username);
            gui->setCurrentRole(role);
        }
        if (handler)
            handler->getNotification(notification, kUserLoggedIn, username);
        emit next();
        return;
    }
    // Without a handler a default notification is still emitted.
    if (handler)
        handler->getNotification(notification, kLoginFailed);
    emit showNotification(notification.type(), notification.number(), notification.header(), notification.text(),
                          notification.information());
    qCritical() << "Login failed.....try again";
}
