#ifndef KT7IMGPROCWORKFLOW_CHECKCASSETTEORIENTATIONCOMMAND_H
#define KT7IMGPROCWORKFLOW_CHECKCASSETTEORIENTATIONCOMMAND_H

#include <vector>

#include <opencv2/core.hpp>

#include "imageprocessingworkflow/framework/abstractcommand.h"

namespace KT7ImgProcWorkflow {

// Tag 21: the cassette lies the right way round when its DataMatrix code,
// searched on the found cassette's image, sits near the reference rectangle
// of the request and has about its size. A turned cassette puts the code
// elsewhere. Also the orientation slot of an image-processing method.
class CheckCassetteOrientationCommand : public AbstractCommand
{
    Q_OBJECT
public:
    explicit CheckCassetteOrientationCommand(QObject* parent = nullptr);

    bool fromJson(const QJsonObject& request) override;
    int protocolCommandVersion() override { return 1; }
    TcpReply getTcpReply() override;

    float referenceXPos() const { return m_referenceX; }
    float referenceYPos() const { return m_referenceY; }
    float referenceWidth() const { return m_referenceWidth; }
    float referenceHeight() const { return m_referenceHeight; }

    float foundXPos() const { return m_foundX; }
    float foundYPos() const { return m_foundY; }
    float foundWidth() const { return m_foundWidth; }
    float foundHeight() const { return m_foundHeight; }
    bool success() const { return m_success; }

    // The search on the found cassette and the judgement of what it found.
    bool checkForDataMatrix(PipelineContext& pipeline);
    // Forgets the codes of that search, so that no later step takes the
    // orientation feature for the cassette's barcode.
    static void clearBarcodeData(PipelineContext& pipeline);
    // The judgement alone: the first feature close enough to the reference
    // and of about its size passes. Sets code 10 when none does.
    bool acceptsFeatures(const std::vector<cv::RotatedRect>& features);

protected:
    bool run(PipelineContext& pipeline) override;

private:
    bool failUnchecked(int code, const char* reason);

    qint32 m_featureType = 0;
    float m_referenceX = 0;
    float m_referenceY = 0;
    float m_referenceWidth = 0;
    float m_referenceHeight = 0;
    float m_foundX = 0;
    float m_foundY = 0;
    float m_foundWidth = 0;
    float m_foundHeight = 0;
    bool m_success = false;
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_CHECKCASSETTEORIENTATIONCOMMAND_H
