#include "imageprocessingworkflow/commands/ipmlookupcommand.h"

#include <QJsonArray>

#include <boost/log/trivial.hpp>

namespace KT7ImgProcWorkflow {

IpmLookupCommand::IpmLookupCommand(const char* logName, QObject* parent)
    : AbstractCommand(parent)
    , m_logName(QString::fromLatin1(logName))
{
}

bool IpmLookupCommand::fromJson(const QJsonObject& request)
{
    if (!commandVersionIsCompatible(request, "1.0.0"))
        return false;
    if (!request.contains(QLatin1String("IpmIDs"))) {
        BOOST_LOG_TRIVIAL(error) << m_logName.toStdString() << ": Could not find property IpmIDs!";
        return false;
    }
    const QJsonArray ids = request.value(QLatin1String("IpmIDs")).toArray();
    if (ids.isEmpty()) {
        BOOST_LOG_TRIVIAL(error) << m_logName.toStdString() << ": Property IpmIDs is empty!";
        return false;
    }
    // An id asked for twice is answered once.
    for (const QJsonValue& id : ids) {
        const QString text = id.toString();
        if (!m_ipmIds.contains(text))
            m_ipmIds << text;
    }
    return true;
}

bool IpmLookupCommand::run(PipelineContext&)
{
    m_errorMessages.clear();
    m_failed = false;
    // Each file is read once per request; an unreadable one is still
    // reported once for every requested ID.
    std::vector<IpmStore::Entry> entries = IpmStore::entries();
    for (const QString& requestedId : qAsConst(m_ipmIds)) {
        for (auto entry = entries.begin(); entry != entries.end();) {
            if (!entry->readable) {
                const QString message = QStringLiteral("%1: Could not retrieve IPM ID from file %2").arg(m_logName, entry->path);
                BOOST_LOG_TRIVIAL(warning) << message.toStdString();
                m_errorMessages << message;
                m_failed = true;
            } else if (entry->id == requestedId && actOn(*entry, requestedId) == Outcome::Removed) {
                entry = entries.erase(entry);
                continue;
            }
            ++entry;
        }
    }
    m_success = !m_failed;
    return true;
}

void IpmLookupCommand::recordFailure(const QString& message)
{
    BOOST_LOG_TRIVIAL(error) << message.toStdString();
    m_errorMessages << message;
    m_failed = true;
}

QJsonObject IpmLookupCommand::lookupReply() const
{
    return QJsonObject{{QStringLiteral("ErrorMessages"), QJsonArray::fromStringList(m_errorMessages)},
                       {QStringLiteral("Success"), m_success}};
}

} // namespace KT7ImgProcWorkflow
