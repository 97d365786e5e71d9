#ifndef KT7IMGPROCWORKFLOW_DELETEIMAGEPROCESSINGMETHODSCOMMAND_H
#define KT7IMGPROCWORKFLOW_DELETEIMAGEPROCESSINGMETHODSCOMMAND_H

#include "imageprocessingworkflow/commands/ipmlookupcommand.h"

namespace KT7ImgProcWorkflow {

// Tag 8: removes every stored IPM file that carries a requested ID.
class DeleteImageProcessingMethodsCommand : public IpmLookupCommand
{
    Q_OBJECT
public:
    explicit DeleteImageProcessingMethodsCommand(QObject* parent = nullptr);

    TcpReply getTcpReply() override;

private:
    Outcome actOn(const IpmStore::Entry& entry, const QString& requestedId) override;
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_DELETEIMAGEPROCESSINGMETHODSCOMMAND_H
