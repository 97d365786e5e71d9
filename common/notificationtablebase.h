#ifndef NOTIFICATIONTABLEBASE_H
#define NOTIFICATIONTABLEBASE_H

#include <QString>

#include "common/global.h"

// A catalogue of notification texts and the mapping of component errors
// (module id, error number, treat mode) to notification numbers.
class NotificationTableBase
{
public:
    struct NotificationTxt {
        int type; // a Global::NotificationType
        int number;
        const char* header;
        const char* text;
    };

    struct Error2Notification {
        int notificationNumber;
        int mode; // a Global::TreatMode; 0 matches any mode
        const char* moduleId;
        int errorNumber;
    };

    NotificationTableBase(const NotificationTxt* texts, int textCount,
                          const Error2Notification* mappings, int mappingCount);
    virtual ~NotificationTableBase() = default;

    virtual void getMsg(Global::NotificationType& type, int number, QString& header,
                        QString& text) = 0;

    void getMsg(Global::NotificationType& type, int number, QString& header, QString& text,
                const char* context) const;

    int getMsgNo(const QString& moduleId, int errorNumber, Global::TreatMode mode,
                 int defaultNumber) const;

private:
    const NotificationTxt* m_texts;
    int m_textCount;
    const Error2Notification* m_mappings;
    int m_mappingCount;
};

#endif // NOTIFICATIONTABLEBASE_H
