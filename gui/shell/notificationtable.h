#ifndef NOTIFICATIONTABLE_H
#define NOTIFICATIONTABLE_H

#include <QList>

#include "common/notificationtablebase.h"

// The screen catalogue: notification texts and the error mapping.
class NotificationTable : public NotificationTableBase
{
public:
    NotificationTable();

    void getMsg(Global::NotificationType& type, int number, QString& header,
                QString& text) override;

    // The catalogue's numbers in row order.
    static QList<int> getNotificationIdList();

    static const NotificationTxt _msgTable[];
    static const int _msgTableSize;
    static const Error2Notification _mappingTable[];
    static const int _mappingTableSize;
};

#endif // NOTIFICATIONTABLE_H
