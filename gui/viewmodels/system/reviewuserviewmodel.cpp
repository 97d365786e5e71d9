/*
 * Loads the user list and the user access control flag when the screen opens and holds the flag in
 * memory while the screen is shown. On leaving, it writes the flag to the GUI settings and has the
 * idle watchdog re-read its intervals. deleteSelected checks the administrator role again at the
 * time of deletion. It moves the session to the default account if the logged-in user is selected,
 * then deletes each selected account.
 */
#include "gui/viewmodels/system/reviewuserviewmodel.h"

#include <QDebug>

#include "common/guisettings.h"
#include "common/servicecollectionbase.h"
#include "common/user.h"
#include "datahandling/database/databaseuser.h"
#include "gui/shell/contextaccess.h"
#include "gui/shell/eventlistenerfilter.h"
#include "gui/viewmodels/system/adminrole.h"

ReviewUserViewModel::ReviewUserViewModel(QObject* parent)
    : AbstractViewModel(parent)
{
}

void ReviewUserViewModel::setUacActive(int uacActive)
{
    // Any non-zero value counts as on; the signal carries 0 or 1 and fires only on an actual
    // change.
    const bool active = uacActive != 0;
    if (m_uacActive == active)
        return;
    m_uacActive = active;
    emit uacActiveChanged(m_uacActive ? 1 : 0);
}

void ReviewUserViewModel::doInit()
{
    qDebug() << "doInit - ReviewUserViewModel";
    // Cleared first, so an early return below leaves an empty list rather than the previous
    // visit's users.
    m_userList.clearUsers();
    ServiceCollectionBase* services = ContextAccess::services(m_context);
    if (!services)
        return;
    if (DataBaseUser* users = services->databaseUser())
        m_userList.addUsers(users->getUserList());
    if (const GuiSettings* gui = ContextAccess::guiSettings(m_context))
        setUacActive(gui->isUacActive());
}

void ReviewUserViewModel::deinit()
{
    qDebug() << "deinit - ReviewUserViewModel";
    GuiSettings* gui = ContextAccess::guiSettings(m_context);
    if (!gui)
        return;
    // On failure the flag is set back from the stored value, which also updates the screen through
    // uacActiveChanged.
    if (!gui->setUacActive(m_uacActive)) {
        setUacActive(gui->isUacActive());
        ContextAccess::showNotStored(this, m_context, ContextAccess::kSystemError,
                                     tr("User access setting not saved"));
    }
    // The log-off time applies only while user access control is on.
    if (EventListenerFilter* watchdog = EventListenerFilter::instance())
        watchdog->setNotifyIntervals();
}

void ReviewUserViewModel::deleteSelected()
{
    ServiceCollectionBase* services = ContextAccess::services(m_context);
    GuiSettings* gui = ContextAccess::guiSettings(m_context);
    DataBaseUser* users = services ? services->databaseUser() : nullptr;
    if (!users || !gui)
        return;
    // Checked at the time of deletion, so a role change since the screen opened is honoured.
    if (!AdminRole::currentIsAdministrator(m_context)) {
        qWarning() << "deleting users refused for the current role";
        return;
    }
    const QString currentUser = gui->currentUser();
    for (const User* user : m_userList.getSelectedItems()) {
        // The session is moved off the account before its delete runs, and it stays moved even if
        // the delete then fails.
        if (user->getUserId() == currentUser) {
            gui->setCurrentUser(QString::fromLatin1(DataBaseUser::defaultUserId()));
            gui->setCurrentRole(QString::fromLatin1(DataBaseUser::defaultUserRole()));
        }
        // A failed delete is only logged; the loop goes on with the remaining selections.
        if (!users->deleteUserFromDb(user->getUserId()))
            qCritical() << "deleteSelected: user not deleted:" << users->lastError()->text();
    }
    // Goes back even when some deletions failed.
    emit back();
}
