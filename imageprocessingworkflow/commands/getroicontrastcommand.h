#ifndef KT7IMGPROCWORKFLOW_GETROICONTRASTCOMMAND_H
#define KT7IMGPROCWORKFLOW_GETROICONTRASTCOMMAND_H

#include <vector>

#include "imageprocessingworkflow/framework/abstractcommand.h"
#include "imageprocessingworkflow/commands/identifiablecontrastroi.h"
#include "imageprocessingworkflow/commands/identifiableroi.h"

namespace KT7ImgProcWorkflow {

// Tag 6: variance and coefficient of variation of regions of the captured
// image. The results of the last execution are shared by every instance.
class GetRoiContrastCommand : public AbstractCommand
{
    Q_OBJECT
public:
    explicit GetRoiContrastCommand(QObject* parent = nullptr);

    bool fromJson(const QJsonObject& request) override;
    int protocolCommandVersion() override { return 1; }
    TcpReply getTcpReply() override;

    // The results of the most recent execution, in request order.
    static const std::vector<IdentifiableContrastRoi>& idImages() { return m_idImages; }

protected:
    bool run(PipelineContext& pipeline) override;

private:
    std::vector<IdentifiableROI> m_rois;
    static std::vector<IdentifiableContrastRoi> m_idImages;
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_GETROICONTRASTCOMMAND_H
