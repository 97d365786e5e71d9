/*
 * Implements the error record with plain getters and setters. The constructor that takes details
 * logs the new error, and errorMessage() joins module id, number and text with single spaces, e.g.
 * "MOD 12 Door open".
 */
#include "common/kt7errorinfo.h"

#include <QDebug>

namespace {
// Registers the type by name during static initialization, which queued signal connections
// carrying it need; the Q_UNUSED in the constructor only keeps this variable referenced.
const int errorInfoType = qRegisterMetaType<KT7ErrorInfo>("KT7ErrorInfo");
}

KT7ErrorInfo::KT7ErrorInfo() = default;

KT7ErrorInfo::KT7ErrorInfo(const QString& moduleId, int number, const QString& text)
    : m_moduleId(moduleId)
    , m_number(number)
    , m_text(text)
{
    Q_UNUSED(errorInfoType)
    qCritical() << m_moduleId << m_text << m_number << static_cast<int>(m_severity);
}

QString KT7ErrorInfo::moduleId() const { return m_moduleId; }
int KT7ErrorInfo::number() const { return m_number; }
QString KT7ErrorInfo::text() const { return m_text; }

QString KT7ErrorInfo::errorMessage() const
{
    return QStringLiteral("%1 %2 %3").arg(moduleId(), QString::number(number()), text());
}

Global::TreatMode KT7ErrorInfo::mode() const { return m_mode; }
void KT7ErrorInfo::setMode(Global::TreatMode mode) { m_mode = mode; }
Global::ErrorSeverity KT7ErrorInfo::severity() const { return m_severity; }
void KT7ErrorInfo::setSeverity(Global::ErrorSeverity severity) { m_severity = severity; }
QString KT7ErrorInfo::user() const { return m_user; }
void KT7ErrorInfo::setUser(const QString& user) { m_user = user; }
