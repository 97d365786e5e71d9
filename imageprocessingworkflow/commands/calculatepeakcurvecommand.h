#ifndef KT7IMGPROCWORKFLOW_CALCULATEPEAKCURVECOMMAND_H
#define KT7IMGPROCWORKFLOW_CALCULATEPEAKCURVECOMMAND_H

#include <vector>

#include <opencv2/core.hpp>

#include "imageprocessingworkflow/commands/identifiablecurvetype.h"
#include "imageprocessingworkflow/commands/identifiablepeakcurves.h"
#include "imageprocessingworkflow/framework/abstractcommand.h"

namespace KT7ImgProcWorkflow {

// Tag 1: turns every assay area into the requested intensity profiles,
// smoothed as the settings say, and keeps them per area in the pipeline
// (Result).
class CalculatePeakCurveCommand : public AbstractCommand
{
    Q_OBJECT
public:
    // The pipeline's state of the command.
    struct Result
    {
        std::vector<IdentifiablePeakCurves> curves;
    };

    explicit CalculatePeakCurveCommand(QObject* parent = nullptr);
    ~CalculatePeakCurveCommand() override;

    bool fromJson(const QJsonObject& request) override;
    int protocolCommandVersion() override { return 1; }
    TcpReply getTcpReply() override;

    // A copy of the pipeline's curves.
    static std::vector<IdentifiablePeakCurves> peakCurves(PipelineContext& pipeline);
    bool methodContainsCurveType(const IdentifiableCurveType& curveType) const;
    // Smooths the curve when smoothing is on, then appends a copy.
    void addPeakCurve(std::vector<PeakCurve>& curves, PeakCurve& curve) const;

    // The Gaussian smoothing of a curve: k taps, sigma k / 6, mirrored ends
    // without repeating the end value. Widths below 2 leave it unchanged.
    static void smoothCurve(std::vector<double>& values, int width);

protected:
    bool run(PipelineContext& pipeline) override;
    void toJson();

private:
    // False with the error set when the area must end the execution; an
    // area whose profiles cannot be computed is only left out.
    bool addAreaCurves(const QString& id, const cv::Mat& image, IdentifiablePeakCurves& record, bool& dropped);

    std::vector<IdentifiableCurveType> m_curveTypes;
    TcpReply m_tcpReply {};
    std::vector<IdentifiablePeakCurves> m_idPeakCurves;
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_CALCULATEPEAKCURVECOMMAND_H
