#ifndef EVENTLOGMSGHANDLER_H
#define EVENTLOGMSGHANDLER_H

#include <QVariant>

#include "common/notificationhandler.h"

class ServiceCollectionBase;

// Completes notifications with the logged-in user and hands them to the
// event log.
class EventLogMsgHandler : public NotificationHandler
{
    Q_OBJECT
public:
    EventLogMsgHandler(ServiceCollectionBase* services, NotificationTableBase* table);

    void write2Log(Notification& notification);
    // Entry for the screen handler's logNotification.
    void guiNotificationtoEventLog(const QVariant& notification);
    // Entry for a notification or an error record.
    void kt7ErrortoEventLog(const QVariant& item);

signals:
    void newEventLogNotification(QVariant notification);

private:
    void toEventLog(const QVariant& item);
    QString currentUser() const;

    ServiceCollectionBase* m_services;
};

#endif // EVENTLOGMSGHANDLER_H
