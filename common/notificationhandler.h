#ifndef NOTIFICATIONHANDLER_H
#define NOTIFICATIONHANDLER_H

#include <QObject>
#include <QVariant>

#include "common/kt7errorinfo.h"
#include "common/messageformat.h"
#include "common/notification.h"
#include "common/notificationtablebase.h"

// Turns error records and notification numbers into notifications through a
// catalogue and emits them to the event log and to the screen.
class NotificationHandler : public QObject
{
    Q_OBJECT
public:
    NotificationHandler(QObject* parent, NotificationTableBase* table);

    NotificationTableBase* notificationTable() const { return m_table; }
    int defaultNotificationNumber() const { return m_defaultNumber; }
    void setDefaultNotificationNumber(int number) { m_defaultNumber = number; }

    // Keeps the target's information; reason and user are reset.
    void setNotification(Notification& target, Global::NotificationType type, int number,
                         QString& header, QString& text);

    // The variant holds a KT7ErrorInfo; emits logNotification, then showNotification.
    void emitNotification(const QVariant& error);

    void getNotification(Notification& target, int number);

    template<typename... Args>
    void getNotification(Notification& target, int number, Args... args)
    {
        createNotification(target, number, args...);
        emit logNotification(QVariant::fromValue(target));
    }

    void getNotification(Notification& target, const KT7ErrorInfo& error);

    template<typename... Args>
    void createNotification(Notification& target, int number, Args... args)
    {
        fillFromCatalogue(target, number);
        target.setHeader(createMessage(target.header(), args...));
        if (!target.text().isEmpty())
            target.setText(createMessage(target.text(), args...));
    }

    template<typename... Args>
    static QString createMessage(const QString& message, Args... args)
    {
        return Kt7Util::MessageFormat::fill(message, args...);
    }

signals:
    void showNotification(QVariant notification);
    void logNotification(const QVariant& notification);

protected:
    // Type, header and text of the catalogue row, through setNotification.
    void fillFromCatalogue(Notification& target, int number);
    int notificationNumberFor(const KT7ErrorInfo& error, int defaultNumber) const;

private:
    // Fills the target from the error record's mapping and logs it.
    void mapError(Notification& target, const KT7ErrorInfo& error);

    NotificationTableBase* m_table;
    int m_defaultNumber = 2000;
};

#endif // NOTIFICATIONHANDLER_H
