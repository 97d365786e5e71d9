#ifndef KT7IMGPROCWORKFLOW_GETIPMSCOMMAND_H
#define KT7IMGPROCWORKFLOW_GETIPMSCOMMAND_H

#include <QStringList>

#include "imageprocessingworkflow/commands/ipmlookupcommand.h"

namespace KT7ImgProcWorkflow {

// Tag 9: the documents of every stored IPM file that carries a requested ID.
class GetIPMsCommand : public IpmLookupCommand
{
    Q_OBJECT
public:
    explicit GetIPMsCommand(QObject* parent = nullptr);

    TcpReply getTcpReply() override;
    bool needsCamera() const override { return false; }

protected:
    bool run(PipelineContext& pipeline) override;

private:
    Outcome actOn(const IpmStore::Entry& entry, const QString& requestedId) override;

    QStringList m_ipms;
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_GETIPMSCOMMAND_H
