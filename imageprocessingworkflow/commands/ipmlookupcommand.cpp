/*
 * Shared base for commands that act on stored IPM files by ID. fromJson collects the distinct
 * requested IDs. run lists the store once and indexes the readable files by their ID. For each
 * requested ID it passes every matching file to the subclass's actOn and reports unreadable files
 * in store order among them. Failures from unreadable files and from recordFailure add messages
 * and clear the success flag, which lookupReply turns into the shared part of the reply.
 */
#include "imageprocessingworkflow/commands/ipmlookupcommand.h"

#include <QHash>
#include <QJsonArray>
#include <QSet>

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
    // A value that is not an array gives an empty array and is refused below like an empty list.
    const QJsonArray ids = request.value(QLatin1String("IpmIDs")).toArray();
    if (ids.isEmpty()) {
        BOOST_LOG_TRIVIAL(error) << m_logName.toStdString() << ": Property IpmIDs is empty!";
        return false;
    }
    // An id asked for twice is answered once; a request may hold many.
    QSet<QString> seen;
    seen.reserve(ids.size());
    for (const QJsonValue& id : ids) {
        // Entries that are not strings become empty strings, so all of them together count as one
        // ID.
        const QString text = id.toString();
        if (!seen.contains(text)) {
            seen.insert(text);
            m_ipmIds << text;
        }
    }
    return true;
}

bool IpmLookupCommand::run(PipelineContext&)
{
    m_errorMessages.clear();
    m_failed = false;
    // Each file is read once per request; an unreadable one is still
    // reported once for every requested ID, in file order among the files
    // that carry the ID. The IDs are distinct, so a file matches one at most.
    const std::vector<IpmStore::Entry> entries = IpmStore::entries();
    std::vector<size_t> unreadable;
    QHash<QString, std::vector<size_t>> filesOfId;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].readable)
            filesOfId[entries[i].id].push_back(i);
        else
            unreadable.push_back(i);
    }
    const std::vector<size_t> none;
    for (const QString& requestedId : qAsConst(m_ipmIds)) {
        const auto found = filesOfId.constFind(requestedId);
        // An ID that no file carries still walks the unreadable list, so those files are reported
        // for it too.
        const std::vector<size_t>& matches = found == filesOfId.constEnd() ? none : found.value();
        auto match = matches.begin();
        auto bad = unreadable.begin();
        // Example: files 0 and 2 carry ID A and file 1 is unreadable. A request for A visits 0,
        // reports 1, then visits 2.
        while (match != matches.end() || bad != unreadable.end()) {
            // Merge step: an unreadable file goes first when it comes earlier in the listing, or
            // when no match remains.
            if (bad != unreadable.end() && (match == matches.end() || *bad < *match)) {
                const QString message =
                    QStringLiteral("%1: Could not retrieve IPM ID from file %2").arg(m_logName, entries[*bad].path);
                BOOST_LOG_TRIVIAL(warning) << message.toStdString();
                m_errorMessages << message;
                m_failed = true;
                ++bad;
            } else {
                actOn(entries[*match], requestedId);
                ++match;
            }
        }
    }
    // run returns true in every case; per-file problems show only in Success and ErrorMessages.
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
