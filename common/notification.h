/*
 * Notification is a copyable value made of type, number, header, text, information, reason and
 * user, with the defaults ATTENTION and 0. Q_DECLARE_METATYPE lets QVariant::fromValue carry it.
 * The getters return the strings by value and the reason by reference. Only setInformation does
 * more than store its argument.
 */
#ifndef NOTIFICATION_H
#define NOTIFICATION_H

#include <QMetaType>
#include <QString>

#include "common/global.h"
#include "common/kt7errorinfo.h"

// What the operator sees and the event log records.
class Notification
{
public:
    Notification();
    Notification(Global::NotificationType type, int number, const QString& header,
                 const QString& text);

    Global::NotificationType type() const { return m_type; }
    int number() const { return m_number; }
    QString header() const { return m_header; }
    QString text() const { return m_text; }
    QString information() const { return m_information; }
    const KT7ErrorInfo& reason() const { return m_reason; }
    QString user() const { return m_user; }

    void setHeader(const QString& header) { m_header = header; }
    void setText(const QString& text) { m_text = text; }
    void setUser(const QString& user) { m_user = user; }
    // Also writes the information to the critical log.
    void setInformation(const QString& information);
    void setReason(const KT7ErrorInfo& reason);

private:
    Global::NotificationType m_type = Global::ATTENTION;
    int m_number = 0;
    QString m_header;
    QString m_text;
    QString m_information;
    KT7ErrorInfo m_reason;
    QString m_user;
};

Q_DECLARE_METATYPE(Notification)

#endif // NOTIFICATION_H
