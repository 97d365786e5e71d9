/*
 * Runs the event log screen: owns an EventLogSqlModel child, points it at the services' event log
 * and refreshes it on every entry. deleteSelected deletes the log and records the result as a new
 * notification, showSelectedRow shows one row as an info notice, and rowDateTime reformats stored
 * timestamps with the date format read on entry.
 */
#include "gui/viewmodels/system/eventlogviewmodel.h"

#include <QDateTime>
#include <QDebug>

#include "common/guisettings.h"
#include "common/notification.h"
#include "common/notificationhandler.h"
#include "common/servicecollectionbase.h"
#include "datahandling/database/databaseeventlog.h"
#include "gui/shell/contextaccess.h"

namespace {

const int kDeleted = 3005;
const int kDeleteFailed = 2026;
// Export type handed to openExport for the event log.
const int kExportEventLog = 1;
const char kStoredFormat[] = "yyyy-MM-dd HH:mm:ss";

} // namespace

EventLogViewModel::EventLogViewModel(QObject* parent)
    : AbstractViewModel(parent)
    , m_eventLogList(new EventLogSqlModel(this))
{
}

void EventLogViewModel::doInit()
{
    qDebug() << "doInit - EventLogViewModel";
    ServiceCollectionBase* services = ContextAccess::services(m_context);
    // Without services the list keeps its previous rows, empty at first, and the format is not
    // read.
    if (!services)
        return;
    if (const GuiSettings* gui = ContextAccess::guiSettings(m_context))
        m_dateFormat = gui->dateFormat();
    m_eventLogList->setDatabase(services->databaseEventLog());
    m_eventLogList->refesh();
}

void EventLogViewModel::deinit()
{
}

void EventLogViewModel::deleteSelected()
{
    ServiceCollectionBase* services = ContextAccess::services(m_context);
    DatabaseEventLog* log = services ? services->databaseEventLog() : nullptr;
    NotificationHandler* handler = services ? services->notificationHandler() : nullptr;
    if (!log || !handler)
        return;
    const bool deleted = log->deleteAll();
    Notification notification;
    // The result picks the notification id; "Event log" goes in as its text argument.
    handler->createNotification(notification, deleted ? kDeleted : kDeleteFailed, tr("Event log"));
    // After a deletion this is the first entry of the new log.
    emit handler->logNotification(QVariant::fromValue(notification));
    emit showNotification(notification.type(), notification.number(), notification.header(), notification.text(),
                          notification.information());
    // Back in both outcomes.
    emit back();
}

void EventLogViewModel::saveEventlog()
{
    emit openExport(kExportEventLog);
}

void EventLogViewModel::showSelectedRow(QVariant dateTime, QVariant user, QVariant action, QVariant number,
                                        QVariant info)
{
    // The date becomes the header, action and info joined by a space the text, and the user the
    // information; a non-numeric number gives id 0.
    emit showNotification(Global::INFOTYPE, number.toInt(), dateTime.toString(),
                          action.toString() + QLatin1Char(' ') + info.toString(), user.toString());
}

QString EventLogViewModel::rowDateTime(const QString& stored) const
{
    const QDateTime when = QDateTime::fromString(stored, QLatin1String(kStoredFormat));
    // Text in any other layout is returned as stored.
    if (!when.isValid())
        return stored;
    return when.date().toString(m_dateFormat) + QLatin1Char('\n') + when.time().toString(QStringLiteral("hh:mm:ss"));
}
