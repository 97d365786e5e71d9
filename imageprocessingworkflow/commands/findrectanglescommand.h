#ifndef KT7IMGPROCWORKFLOW_FINDRECTANGLESCOMMAND_H
#define KT7IMGPROCWORKFLOW_FINDRECTANGLESCOMMAND_H

#include <vector>

#include <opencv2/core.hpp>

#include "imageprocessingworkflow/framework/abstractcommand.h"
#include "imageprocessingworkflow/commands/identifiableroi.h"
#include "imageprocessingworkflow/commands/identifiablerotatedrect.h"

namespace KT7ImgProcWorkflow {

// Tag 27: the rectangles in a region of the captured image, rotated and as
// upright boxes, in the captured image's coordinates.
class FindRectanglesCommand : public AbstractCommand
{
    Q_OBJECT
public:
    explicit FindRectanglesCommand(QObject* parent = nullptr);

    bool fromJson(const QJsonObject& request) override;
    qint64 estimatedWork(const QJsonObject& request) const override;
    int protocolCommandVersion() override { return 1; }
    TcpReply getTcpReply() override;

protected:
    bool run(PipelineContext& pipeline) override;

private:
    // Everything outside the area of interest, shrunk by a margin, becomes black.
    bool maskAreaOfInterest(const cv::Mat& region, cv::Mat& smoothed);
    bool fail(const QString& message);

    qint32 m_roiX = 0;
    qint32 m_roiY = 0;
    qint32 m_roiWidth = 0;
    qint32 m_roiHeight = 0;
    qint32 m_smoothingKernelSize = 31;
    bool m_findAreaOfInterest = false;
    bool m_success = false;
    std::vector<IdentifiableRotatedRect> m_rotatedRectangles;
    std::vector<IdentifiableROI> m_rectangles;
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_FINDRECTANGLESCOMMAND_H
