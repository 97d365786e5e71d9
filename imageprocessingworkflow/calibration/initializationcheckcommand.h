#ifndef KT7IMGPROCWORKFLOW_INITIALIZATIONCHECKCOMMAND_H
#define KT7IMGPROCWORKFLOW_INITIALIZATIONCHECKCOMMAND_H

#include "common/global.h"
#include "imageprocessingworkflow/framework/abstractcommand.h"

namespace KT7ImgProcWorkflow {

// Tag 25, the instrument's self-check, in this order: the lighting check; a
// capture per configured colour, with a brightness adjustment where its
// exposure left the preferred range; a capture and linearity check per
// colour; the SD card. The first failure ends it, except linearity warnings
// (14): the first of them is reported once everything else has passed.
// With a workflow control, a cancel ends the chain before its next phase.
class InitializationCheckCommand : public AbstractCommand
{
    Q_OBJECT
public:
    explicit InitializationCheckCommand(QObject* parent = nullptr);

    bool fromJson(const QJsonObject& request) override;
    // The fixed checks it runs, whatever the request.
    qint64 estimatedWork(const QJsonObject& request) const override;
    bool isCalibration() const override { return true; }
    int protocolCommandVersion() override;
    TcpReply getTcpReply() override;

    bool success() const { return m_success; }

protected:
    bool run(PipelineContext& pipeline) override;

private:
    bool brightnessPhase(PipelineContext& pipeline);
    // False only for a blocking failure; a warning is kept in m_warningCode/m_warningMessage.
    bool linearityPhase(PipelineContext& pipeline);
    bool sdCardPhase();
    // A capture exposed to the colour's gray-value target, with the drawer check.
    bool capture(PipelineContext& pipeline, Global::Color color);
    // The sub-command's error as the chain's; false.
    bool failWith(const AbstractCommand& failed);
    // False, with the cancel error, once the workflow control says stop.
    bool mayContinue();

    bool m_success = false;
    int m_warningCode = CommandNotExecuted;
    QString m_warningMessage;
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_INITIALIZATIONCHECKCOMMAND_H
