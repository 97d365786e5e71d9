#ifndef KT7IMGPROCWORKFLOW_LINEARITYCHECKCOMMAND_H
#define KT7IMGPROCWORKFLOW_LINEARITYCHECKCOMMAND_H

#include "imageprocessingworkflow/framework/abstractcommand.h"

namespace KT7ImgProcWorkflow {

// Tag 24: compares the 5 %, 50 % and 90 % gray patches of the pipeline's
// last capture with the references stored for its first colour. A patch
// past its blocking tolerance fails with 13, past its warning tolerance with
// 14; the first failing patch ends the check. Passes without measuring
// while the start-up check is switched off.
class LinearityCheckCommand : public AbstractCommand
{
    Q_OBJECT
public:
    explicit LinearityCheckCommand(QObject* parent = nullptr);

    bool fromJson(const QJsonObject& request) override;
    int protocolCommandVersion() override;
    TcpReply getTcpReply() override;

    bool success() const { return m_success; }

protected:
    bool run(PipelineContext& pipeline) override;

private:
    // Error 11 with the text; false.
    bool cannotMeasure(const QString& text);

    bool m_success = false;
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_LINEARITYCHECKCOMMAND_H
