#ifndef KT7IMGPROCWORKFLOW_FINDBARCODECOMMAND_H
#define KT7IMGPROCWORKFLOW_FINDBARCODECOMMAND_H

#include <chrono>
#include <functional>
#include <vector>

#include <QString>
#include <opencv2/core.hpp>

#include "camera/workflowcontrol.h"
#include "imageprocessingworkflow/commands/identifiablebarcode.h"
#include "imageprocessingworkflow/framework/abstractcommand.h"

namespace KT7ImgProcWorkflow {

struct BarcodeSettings;

// Tag 4: reads every DataMatrix code of the barcode image (a capture of its
// own at a fixed integration time, or the search area) with zxing-cpp and,
// when that reads nothing, with libdmtx. The texts and one record per code
// stay in the pipeline (Result) for the measurement and the calibration
// commands.
class FindBarcodeCommand : public AbstractCommand
{
    Q_OBJECT
public:
    // The pipeline's state of the command: text i belongs to record i.
    struct Result
    {
        std::vector<QString> texts;
        std::vector<IdentifiableBarcode> barcodes;
    };

    explicit FindBarcodeCommand(QObject* parent = nullptr);
    ~FindBarcodeCommand() override;

    bool fromJson(const QJsonObject& request) override;
    qint64 estimatedWork(const QJsonObject& request) const override;
    int protocolCommandVersion() override { return 1; }
    TcpReply getTcpReply() override;

    // The image the standard capture searches instead of the shared search
    // area; shared, not copied.
    void setSearchArea(const cv::Mat& searchArea);
    // The next search uses the standard capture whatever the settings say.
    void only4CassetteOrientationCommand(bool only);

    static std::vector<QString> barcodeTexts(PipelineContext& pipeline);
    static std::vector<IdentifiableBarcode> identifiableBarcodes(PipelineContext& pipeline);

protected:
    bool run(PipelineContext& pipeline) override;
    void toJson();

private:
    using ContinueFunction = std::function<bool()>;

    bool automaticBarcodesSearch(PipelineContext& pipeline, const BarcodeSettings& settings);
    bool captureImage(PipelineContext& pipeline, cv::Mat& image, const BarcodeSettings& settings);
    bool captImgStandard(PipelineContext& pipeline, cv::Mat& image);
    bool captImgFixed(PipelineContext& pipeline, cv::Mat& image);
    bool findBarcodeWithLibDmtx(const cv::Mat& image, const ContinueFunction& continueFunction,
                                const BarcodeSettings& settings);
    void generateIdentifiableBarcodes(const cv::Mat& image, const std::vector<cv::RotatedRect>& found);

    cv::Mat m_searchArea;
    TcpReply m_tcpReply {};
    bool m_only4CassetteOrientation = false;
    std::chrono::steady_clock::time_point m_constructionTime;
    std::chrono::steady_clock::time_point m_endTime {};
    // The cancel flag of a command that was given none: never cancelled.
    WorkflowControl m_ownControl;
    std::vector<QString> m_barcodeTexts;
    std::vector<IdentifiableBarcode> m_idBarcodes;
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_FINDBARCODECOMMAND_H
