/*
 * Builds Notification values from catalogue numbers or from KT7ErrorInfo records and emits them.
 * getMsgNo maps an error to a number, and fillFromCatalogue fills type, header and text from that
 * number's row through setNotification. logNotification then follows, and emitNotification also
 * emits showNotification. With a null table, every error maps to the default number and gets empty
 * catalogue texts.
 */
#include "common/notificationhandler.h"

#include <QDebug>

NotificationHandler::NotificationHandler(QObject* parent, NotificationTableBase* table)
    : QObject(parent)
    , m_table(table)
{
}

void NotificationHandler::setNotification(Notification& target, Global::NotificationType type,
                                          int number, QString& header, QString& text)
{
    // Building a fresh value drops the old reason and user; the information carried over is logged
    // again by setInformation.
    Notification fresh(type, number, header, text);
    fresh.setInformation(target.information());
    target = fresh;
}

void NotificationHandler::emitNotification(const QVariant& error)
{
    Notification notification;
    mapError(notification, error.value<KT7ErrorInfo>());
    emit logNotification(QVariant::fromValue(notification));
    emit showNotification(QVariant::fromValue(notification));
}

void NotificationHandler::getNotification(Notification& target, int number)
{
    fillFromCatalogue(target, number);
    emit logNotification(QVariant::fromValue(target));
}

void NotificationHandler::getNotification(Notification& target, const KT7ErrorInfo& error)
{
    mapError(target, error);
    emit logNotification(QVariant::fromValue(target));
}

void NotificationHandler::fillFromCatalogue(Notification& target, int number)
{
    Global::NotificationType type = Global::ATTENTION;
    QString header;
    QString text;
    if (m_table)
        m_table->getMsg(type, number, header, text);
    setNotification(target, type, number, header, text);
}

int NotificationHandler::notificationNumberFor(const KT7ErrorInfo& error, int defaultNumber) const
{
    if (!m_table)
        return defaultNumber;
    return m_table->getMsgNo(error.moduleId(), error.number(), error.mode(), defaultNumber);
}

void NotificationHandler::mapError(Notification& target, const KT7ErrorInfo& error)
{
    const int number = notificationNumberFor(error, m_defaultNumber);
    fillFromCatalogue(target, number);
    target.setReason(error);
    // An error without its own mapping gets the default number, and its text is then replaced by
    // the raw record: module "X", error 7, mode 2 gives "X Number:7 Mode:2".
    if (number == m_defaultNumber) {
        target.setText(QStringLiteral("%1 Number:%2 Mode:%3")
                           .arg(error.moduleId(), QString::number(error.number()),
                                QString::number(static_cast<int>(error.mode()))));
    }
    qCritical() << target.type() << target.number() << target.header() << target.text()
                << error.moduleId() << error.number() << error.text();
}
