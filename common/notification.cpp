/*
 * Holds the plain data of a notification. It is registered as a Qt metatype while static
 * initialisers run, so it can travel inside a QVariant and through queued signals.
 */
#include "common/notification.h"

#include <QDebug>

namespace {
const int notificationType = qRegisterMetaType<Notification>("Notification");
}

Notification::Notification()
{
    Q_UNUSED(notificationType)
}

Notification::Notification(Global::NotificationType type, int number, const QString& header,
                           const QString& text)
    : m_type(type)
    , m_number(number)
    , m_header(header)
    , m_text(text)
{
}

void Notification::setInformation(const QString& information)
{
    m_information = information;
    qCritical() << m_information;
}

void Notification::setReason(const KT7ErrorInfo& reason)
{
    m_reason = reason;
}
