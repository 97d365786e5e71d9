#ifndef KT7IMGPROCWORKFLOW_FINDASSAYAREACOMMAND_H
#define KT7IMGPROCWORKFLOW_FINDASSAYAREACOMMAND_H

#include <vector>

#include "imageprocessingworkflow/commands/identifiableimage.h"
#include "imageprocessingworkflow/commands/identifiableroi.h"
#include "imageprocessingworkflow/framework/abstractcommand.h"

namespace KT7ImgProcWorkflow {

// Tag 3: cuts the requested assay areas out of the found cassette image as
// views and keeps them in the pipeline (Result), in request order, for the
// peak curves.
class FindAssayAreaCommand : public AbstractCommand
{
    Q_OBJECT
public:
    // The pipeline's state of the command.
    struct Result
    {
        std::vector<IdentifiableImage> areas;
    };

    explicit FindAssayAreaCommand(QObject* parent = nullptr);
    ~FindAssayAreaCommand() override;

    bool fromJson(const QJsonObject& request) override;
    int protocolCommandVersion() override { return 1; }
    TcpReply getTcpReply() override;

    // The pipeline's areas (headers sharing the cassette's pixels).
    static std::vector<IdentifiableImage> assayAreas(PipelineContext& pipeline);
    // The areas as requested.
    std::vector<IdentifiableROI> identifiableROIs() const { return m_idRois; }

protected:
    bool run(PipelineContext& pipeline) override;
    bool parseROI(const QJsonObject& request);
    void toJson();

private:
    std::vector<IdentifiableROI> m_idRois;
    int m_searchMode = 0;
    TcpReply m_tcpReply {};
    std::vector<IdentifiableImage> m_idImages;
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_FINDASSAYAREACOMMAND_H
