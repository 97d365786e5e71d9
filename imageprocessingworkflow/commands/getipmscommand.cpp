/*
 * Answers a request for stored IPM documents. The shared lookup walks the store for each requested
 * ID, and actOn reads every matching file and keeps its text. getTcpReply adds that text list to
 * the lookup's error messages and success flag.
 */
#include "imageprocessingworkflow/commands/getipmscommand.h"

#include <QJsonArray>

#include "imageprocessingworkflow/commands/commandregistrar.h"

namespace KT7ImgProcWorkflow {

KT7_REGISTER_COMMAND(getipmscommand, GetIPMs, GetIPMsCommand)

GetIPMsCommand::GetIPMsCommand(QObject* parent)
    : IpmLookupCommand("GetIPMsCommand", parent)
{
}

bool GetIPMsCommand::run(PipelineContext& pipeline)
{
    // Cleared first so that a second run does not carry over texts from the first.
    m_ipms.clear();
    return IpmLookupCommand::run(pipeline);
}

IpmLookupCommand::Outcome GetIPMsCommand::actOn(const IpmStore::Entry& entry, const QString&)
{
    QByteArray document;
    // A file that cannot be read again is only reported and does not stop the lookup.
    if (IpmStore::readDocument(entry.path, document))
        m_ipms << IpmStore::textOf(document);
    else
        recordFailure(QStringLiteral("%1: Could not open file %2").arg(m_logName, entry.path));
    return Outcome::Done;
}

TcpReply GetIPMsCommand::getTcpReply()
{
    QJsonObject reply = lookupReply();
    reply.insert(QStringLiteral("IPMs"), QJsonArray::fromStringList(m_ipms));
    return keepReply(GetIPMs, reply);
}

} // namespace KT7ImgProcWorkflow
