#ifndef KT7IMGPROCWORKFLOW_FINDCASSETTECOMMAND_H
#define KT7IMGPROCWORKFLOW_FINDCASSETTECOMMAND_H

#include <chrono>

#include <QString>
#include <opencv2/core.hpp>

#include "imageprocessingworkflow/commands/foundcassette.h"
#include "imageprocessingworkflow/framework/abstractcommand.h"

namespace KT7ImgProcWorkflow {

// Tag 2: finds the cassette in the smoothed search area of the last capture,
// cuts it out (straightened, trimmed, scaled, flat-field corrected as asked)
// and keeps it in the pipeline (FoundCassette) for the assay areas.
class FindCassetteCommand : public AbstractCommand
{
    Q_OBJECT
public:
    explicit FindCassetteCommand(QObject* parent = nullptr);
    FindCassetteCommand(int referenceWidth, int referenceHeight, float roiTolerance, QObject* parent = nullptr);
    ~FindCassetteCommand() override;

    bool fromJson(const QJsonObject& request) override;
    qint64 estimatedWork(const QJsonObject& request) const override;
    int protocolCommandVersion() override { return 1; }
    TcpReply getTcpReply() override;

    // A header sharing the found cassette image; empty when none was found.
    static cv::Mat cassette(PipelineContext& pipeline);
    static cv::Rect boundingBoxCassette(PipelineContext& pipeline);
    static cv::RotatedRect rotatedRectCassette(PipelineContext& pipeline);

    // Brings the angle into [-45, 45], swapping width and height when it
    // turns by 90 degrees.
    static void normaliseAngle(cv::RotatedRect& rect);

    void setCorrectRotation(bool correct) { m_correctRotation = correct; }
    void setSurroundingPixels(int pixels) { m_surroundingPixels = pixels; }
    void setScaleCassette(bool scale) { m_scaleCassette = scale; }
    void setFlatfieldCorrection(bool correct) { m_flatfieldCorrection = correct; }
    void setCassetteId(const QString& id) { m_cassetteId = id; }

protected:
    bool run(PipelineContext& pipeline) override;
    void toJson();
    // Resizes to the reference size with Lanczos unless already that size;
    // true when a new image was made.
    bool scaleCassetteToReferenceSize(cv::Mat& image) const;
    bool applyFlatfieldCorrection(PipelineContext& pipeline, cv::Mat& image);

private:
    bool fail(const std::string& logText);
    bool checkedBoundingBox(const cv::Mat& area, FoundCassette& found, cv::Rect& box);
    void logDuration(std::chrono::steady_clock::time_point end) const;

    TcpReply m_tcpReply {};
    std::chrono::steady_clock::time_point m_startTime {};
    int m_referenceWidth = 0;
    int m_referenceHeight = 0;
    int m_surroundingPixels = 0;
    float m_roiTolerance = 0.0f;
    bool m_correctRotation = true;
    bool m_scaleCassette = false;
    bool m_flatfieldCorrection = false;
    QString m_cassetteId;
    FoundCassette m_found;
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_FINDCASSETTECOMMAND_H
