/*
 * Deletes stored IPM files. IpmLookupCommand finds the entries for the requested IDs and calls
 * actOn once per matching entry, and the reply is whatever that lookup collected.
 */
#include "imageprocessingworkflow/commands/deleteimageprocessingmethodscommand.h"

#include <QFile>

#include "imageprocessingworkflow/commands/commandregistrar.h"

namespace KT7ImgProcWorkflow {

KT7_REGISTER_COMMAND(deleteimageprocessingmethodscommand, DeleteImageProcessingMethods, DeleteImageProcessingMethodsCommand)

DeleteImageProcessingMethodsCommand::DeleteImageProcessingMethodsCommand(QObject* parent)
    : IpmLookupCommand("DeleteImageProcessingMethodCommand", parent)
{
    setErrorMessage(QStringLiteral("Could not delete IPMs"));
}

IpmLookupCommand::Outcome DeleteImageProcessingMethodsCommand::actOn(const IpmStore::Entry& entry,
                                                                       const QString& requestedId)
{
    // Removed is reported only when QFile::remove succeeds. Otherwise the error is set, a line
    // naming both the file and the requested ID is recorded, and Done is returned.
    if (QFile::remove(entry.path))
        return Outcome::Removed;
    // Recorded only: the command itself still succeeds, so the studio learns of it from the messages.
    setError(IpmsNotDeleted, errorMessage());
    recordFailure(QStringLiteral("%1: Could not remove file '%2' with the IPM ID '%3'")
                      .arg(m_logName, entry.path, requestedId));
    return Outcome::Done;
}

TcpReply DeleteImageProcessingMethodsCommand::getTcpReply()
{
    // keepReply keeps the lookup's reply under the DeleteImageProcessingMethods tag.
    return keepReply(DeleteImageProcessingMethods, lookupReply());
}

} // namespace KT7ImgProcWorkflow
