/*
 * Declares the event-log catalogue class, whose constructor fills its base from its four static
 * constants.
 */
#ifndef EVENTLOGMESSAGETABLE_H
#define EVENTLOGMESSAGETABLE_H

#include "common/notificationtablebase.h"

// The event-log catalogue: event-log texts and the error mapping.
class EventLogMessageTable : public NotificationTableBase
{
public:
    EventLogMessageTable();

    void getMsg(Global::NotificationType& type, int number, QString& header,
                QString& text) override;

    // Public, so other code can read the rows and counts directly.
    static const NotificationTxt _msgTable[];
    static const int _msgTableSize;
    static const Error2Notification _mappingTable[];
    static const int _mappingTableSize;
};

#endif // EVENTLOGMESSAGETABLE_H
