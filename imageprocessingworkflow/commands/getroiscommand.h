/*
 * Declares the command that returns cut-out regions of the captured image, with the rectangles
 * they came from.
 */
#ifndef KT7IMGPROCWORKFLOW_GETROISCOMMAND_H
#define KT7IMGPROCWORKFLOW_GETROISCOMMAND_H

#include <vector>

#include "imageprocessingworkflow/framework/abstractcommand.h"
#include "imageprocessingworkflow/commands/identifiableimage.h"
#include "imageprocessingworkflow/commands/identifiableroi.h"

namespace KT7ImgProcWorkflow {

// Tag 33: the named regions of the captured image as PNG images.
class GetRoisCommand : public AbstractCommand
{
    Q_OBJECT
public:
    explicit GetRoisCommand(QObject* parent = nullptr);

    bool fromJson(const QJsonObject& request) override;
    int protocolCommandVersion() override { return 1; }
    TcpReply getTcpReply() override;

protected:
    bool run(PipelineContext& pipeline) override;

private:
    // The rectangles in request order; m_images follows the same order.
    std::vector<IdentifiableROI> m_rois;
    std::vector<IdentifiableImage> m_images;
    // True only after every region was cut and the total fitted the reply.
    bool m_success = false;
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_GETROISCOMMAND_H
