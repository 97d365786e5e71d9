/*
 * Adds accounts to the user database and changes them for the edit user screen. insertUser and
 * updateUser both pass administeredUsers first, which needs a user database and an administrator
 * as the current role, then acceptUserId, and only then write. Failures become notifications built
 * by the NotificationHandler and sent through showNotification. In add mode, doInit sends the
 * screen back at once when the database reports that the user count is reached. The setters trace
 * every hand-over through ViewModelTrace, with the password hidden.
 */
#include "gui/viewmodels/system/edituserviewmodel.h"

#include <QDebug>

#include "common/guisettings.h"
#include "common/kt7errorinfo.h"
#include "common/notification.h"
#include "common/notificationhandler.h"
#include "common/servicecollectionbase.h"
#include "common/user.h"
#include "datahandling/database/databaseuser.h"
#include "gui/shell/contextaccess.h"
#include "gui/shell/handovertrace.h"
#include "gui/viewmodels/system/adminrole.h"

namespace {

const int kInvalidUserId = 2000;
const int kUserExists = 2024;
// Module id and error number together pick out the count-reached error in DataBaseUser::lastError.
const char kDatabaseModule[] = "XERA10-SF-0011";
const int kUserCountReached = 21;

bool isUserCountReached(const DataBaseUser& users)
{
    const KT7ErrorInfo* error = users.lastError();
    // False when there is no last error; both the module id and the number must match.
    return error && error->moduleId() == QLatin1String(kDatabaseModule) && error->number() == kUserCountReached;
}

bool holdsControlCharacter(const QString& text)
{
    for (const QChar c : text) {
        // Control characters such as a tab or a newline make the id unusable.
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

} // namespace

EditUserViewModel::EditUserViewModel(QObject* parent)
    : AbstractViewModel(parent)
{
}

void EditUserViewModel::doInit()
{
    qDebug() << "doInit - EditUserViewModel";
    // Locale for the on-screen keyboard.
    if (const GuiSettings* gui = ContextAccess::guiSettings(m_context))
        m_keyboardLocale = gui->selectedLocale();
    ServiceCollectionBase* services = ContextAccess::services(m_context);
    DataBaseUser* users = services ? services->databaseUser() : nullptr;
    // The count check applies only when adding; in edit mode, or without a database, doInit ends
    // here.
    if (m_editMode || !users)
        return;
    // The database's warning flag and its last error must both report the count.
    if (users->isUserWarningCountReached() && isUserCountReached(*users)) {
        showDatabaseError(*users);
        emit back();
    }
}

void EditUserViewModel::deinit()
{
    qDebug() << "deinit - EditUserViewModel";
}

void EditUserViewModel::insertUser(QString userid, QString role, QString pass)
{
    DataBaseUser* users = administeredUsers("adding");
    if (!users || !acceptUserId(userid))
        return;
    // Success ends quietly, with no notice.
    if (users->insertUserToDb(User(userid, role, false, nullptr), pass))
        return;
    // A reached count shows the database error; any other failed insert is reported as
    // kUserExists, logged and shown.
    if (isUserCountReached(*users)) {
        showDatabaseError(*users);
        return;
    }
    NotificationHandler* handler = ContextAccess::notificationHandler(m_context);
    if (!handler)
        return;
    Notification notification;
    handler->createNotification(notification, kUserExists);
    // The handler's signal is emitted from here so the notice also enters the log.
    emit handler->logNotification(QVariant::fromValue(notification));
    show(notification);
}

void EditUserViewModel::updateUser(QString userid, QString role, QString pass)
{
    DataBaseUser* users = administeredUsers("changing");
    if (!users || !acceptUserId(userid))
        return;
    // A failed replace shows the database's last error.
    if (!users->replaceUserOnDb(User(userid, role, false, nullptr), pass))
        showDatabaseError(*users);
}

DataBaseUser* EditUserViewModel::administeredUsers(const char* operation)
{
    ServiceCollectionBase* services = ContextAccess::services(m_context);
    DataBaseUser* users = services ? services->databaseUser() : nullptr;
    if (!users)
        return nullptr;
    // The refusal is only logged, with the operation word, e.g. "adding users refused ...", and
    // the screen gets no notice.
    if (!AdminRole::currentIsAdministrator(m_context)) {
        qWarning() << operation << "users refused for the current role";
        return nullptr;
    }
    return users;
}

bool EditUserViewModel::acceptUserId(const QString& userId)
{
    // Trimming rejects an id of spaces only; "bob" passes, " " and "a\tb" do not.
    if (!userId.trimmed().isEmpty() && !holdsControlCharacter(userId))
        return true;
    const QString information = tr("Invalid user ID");
    ContextAccess::show(this, m_context, kInvalidUserId, &information);
    return false;
}

void EditUserViewModel::showDatabaseError(const DataBaseUser& users)
{
    NotificationHandler* handler = ContextAccess::notificationHandler(m_context);
    const KT7ErrorInfo* error = users.lastError();
    // Without a handler or a last error nothing is shown.
    if (!handler || !error)
        return;
    Notification notification;
    handler->getNotification(notification, *error);
    show(notification);
}

void EditUserViewModel::show(const Notification& notification)
{
    emit showNotification(notification.type(), notification.number(), notification.header(), notification.text(),
                          notification.information());
}

void EditUserViewModel::setEditMode(bool editMode)
{
    // The trace runs before the equality check, so unchanged values are recorded too.
    ViewModelTrace::handOver(this, QStringLiteral("setEditMode(%1)").arg(editMode ? "true" : "false"));
    if (m_editMode == editMode)
        return;
    m_editMode = editMode;
    emit editModeChanged(m_editMode);
}

void EditUserViewModel::setUserId(const QString& userId)
{
    ViewModelTrace::handOver(this, QStringLiteral("setUserId(%1)").arg(userId));
    if (m_userId == userId)
        return;
    m_userId = userId;
    emit userIdChanged(m_userId);
}

void EditUserViewModel::setPwd(const QString&)
{
    // Only the trace; the value is kept nowhere.
    ViewModelTrace::handOver(this, QStringLiteral("setPwd(<hidden>)"));
}

void EditUserViewModel::setRole(const QString& role)
{
    ViewModelTrace::handOver(this, QStringLiteral("setRole(%1)").arg(role));
    if (m_role == role)
        return;
    m_role = role;
    emit roleChanged(m_role);
}
