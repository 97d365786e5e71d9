/*
 * Answers the request for the stored method IDs. fromJson checks only the command version. run
 * rebuilds the list from the store's entries, keeping the IDs of readable files in file-name
 * order. getTcpReply sends that list as "IpmIDs", which is empty if run has not been called.
 */
#include "imageprocessingworkflow/commands/listimageprocessingmethodscommand.h"

#include <QJsonArray>

#include "imageprocessingworkflow/commands/commandregistrar.h"
#include "imageprocessingworkflow/commands/ipmstore.h"

namespace KT7ImgProcWorkflow {

KT7_REGISTER_COMMAND(listimageprocessingmethodscommand, ListImageProcessingMethods, ListImageProcessingMethodsCommand)

ListImageProcessingMethodsCommand::ListImageProcessingMethodsCommand(QObject* parent)
    : AbstractCommand(parent)
{
}

bool ListImageProcessingMethodsCommand::fromJson(const QJsonObject& request)
{
    return commandVersionIsCompatible(request, "1.0.0");
}

bool ListImageProcessingMethodsCommand::run(PipelineContext&)
{
    // Cleared first so that a second run does not append to the IDs of an earlier one.
    m_ipmIds.clear();
    for (const IpmStore::Entry& entry : IpmStore::entries()) {
        if (entry.readable)
            m_ipmIds << entry.id;
    }
    return true;
}

TcpReply ListImageProcessingMethodsCommand::getTcpReply()
{
    return keepReply(ListImageProcessingMethods,
                     QJsonObject{{QStringLiteral("IpmIDs"), QJsonArray::fromStringList(m_ipmIds)}});
}

} // namespace KT7ImgProcWorkflow
