#ifndef KT7IMGPROCWORKFLOW_GETROICONTRASTCOMMAND_H
#define KT7IMGPROCWORKFLOW_GETROICONTRASTCOMMAND_H

#include <vector>

#include "imageprocessingworkflow/framework/abstractcommand.h"
#include "imageprocessingworkflow/commands/identifiablecontrastroi.h"
#include "imageprocessingworkflow/commands/identifiableroi.h"

namespace KT7ImgProcWorkflow {

// Tag 6: variance and coefficient of variation of regions of the captured
// image. The command replies with its own results and leaves them in the
// pipeline for what runs after it.
class GetRoiContrastCommand : public AbstractCommand
{
    Q_OBJECT
public:
    explicit GetRoiContrastCommand(QObject* parent = nullptr);

    bool fromJson(const QJsonObject& request) override;
    int protocolCommandVersion() override { return 1; }
    TcpReply getTcpReply() override;

    // The pipeline's state: the results of its most recent execution, in request order.
    struct Results
    {
        std::vector<IdentifiableContrastRoi> rois;
    };
    static const std::vector<IdentifiableContrastRoi>& idImages(PipelineContext& pipeline);

protected:
    bool run(PipelineContext& pipeline) override;

private:
    // The regions in turn, into m_idImages; false with the error set.
    bool measure(const cv::Mat& image);

    std::vector<IdentifiableROI> m_rois;
    std::vector<IdentifiableContrastRoi> m_idImages;
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_GETROICONTRASTCOMMAND_H
