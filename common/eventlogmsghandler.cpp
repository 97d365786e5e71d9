/*
 * Turns notifications and error records into event-log notifications. A notification passes
 * unchanged. An error record is mapped to a catalogue number, announced through logNotification,
 * and then given its reason, user and a summary of module, number and mode. Each result leaves
 * through newEventLogNotification and is also printed at critical level. A screen notification
 * with no user gets the one held in the GUI settings.
 */
#include "common/eventlogmsghandler.h"

#include <QDebug>

#include "common/guisettings.h"
#include "common/kt7settings.h"
#include "common/servicecollectionbase.h"

namespace {
// Catalogue numbers whose text is replaced by the module id, error number and mode.
const int kSystemErrorEntry = 5000;
const int kDeviceErrorEntry = 5020;
} // namespace

EventLogMsgHandler::EventLogMsgHandler(ServiceCollectionBase* services,
                                       NotificationTableBase* table)
    : NotificationHandler(services, table)
    , m_services(services)
{
    setDefaultNotificationNumber(kSystemErrorEntry);
}

void EventLogMsgHandler::write2Log(Notification& notification)
{
    emit newEventLogNotification(QVariant::fromValue(notification));
}

void EventLogMsgHandler::guiNotificationtoEventLog(const QVariant& notification)
{
    Notification entry = notification.value<Notification>();
    if (entry.user().isEmpty())
        entry.setUser(currentUser());
    write2Log(entry);
}

void EventLogMsgHandler::kt7ErrortoEventLog(const QVariant& item)
{
    toEventLog(item);
}

void EventLogMsgHandler::toEventLog(const QVariant& item)
{
    Notification entry;
    if (item.canConvert<Notification>()) {
        entry = item.value<Notification>();
    } else if (item.canConvert<KT7ErrorInfo>()) {
        const KT7ErrorInfo error = item.value<KT7ErrorInfo>();
        const int number = notificationNumberFor(error, kSystemErrorEntry);
        // A number of 0 ends the call with no signal and no log entry.
        if (number == 0)
            return;
        fillFromCatalogue(entry, number);
        // Emitted before reason and details are set, so its receivers get the catalogue text only.
        emit logNotification(QVariant::fromValue(entry));

        entry.setReason(error);
        entry.setUser(error.user());
        const QString mode = QString::number(static_cast<int>(error.mode()));
        const QString errorNumber = QString::number(error.number());
        if (number == kSystemErrorEntry || number == kDeviceErrorEntry)
            entry.setText(QStringLiteral("%1 no:%2 mode:%3").arg(error.moduleId(), errorNumber, mode));
        entry.setInformation(QStringLiteral("%1 no:%2 mode:%3 %4")
                                 .arg(error.moduleId(), errorNumber, mode, error.text()));
    }
    // A variant of neither type yields a default Notification, which is still logged.
    write2Log(entry);
    qCritical() << __FILE__ << __LINE__ << entry.type() << entry.number() << entry.header()
                << entry.text() << entry.reason().moduleId() << entry.reason().number()
                << entry.reason().text();
}

QString EventLogMsgHandler::currentUser() const
{
    // Any missing link in this chain gives an empty user.
    if (!m_services || !m_services->settings() || !m_services->settings()->guiSettings())
        return QString();
    return m_services->settings()->guiSettings()->currentUser();
}
