#ifndef KT7IMGPROCWORKFLOW_FLATFIELDCALIBRATION_H
#define KT7IMGPROCWORKFLOW_FLATFIELDCALIBRATION_H

#include <QString>
#include <opencv2/core.hpp>

#include "common/global.h"
#include "imageprocessingworkflow/framework/abstractcommand.h"

class SettingsCalibration;

namespace KT7ImgProcWorkflow {

// What the generic and the cassette flat-field commands share: the ROI of
// the request, stored in the calibration settings, then the smoothed ROI of
// an image turned into a correction matrix per lighting colour and written
// with its preview into the calibration folder.
class FlatfieldCalibration : public AbstractCommand
{
    Q_OBJECT
public:
    explicit FlatfieldCalibration(QObject* parent = nullptr);

    bool fromJson(const QJsonObject& request) override;
    int protocolCommandVersion() override { return 1; }
    TcpReply getTcpReply() override;

    bool succeeded() const { return m_success; }

    static constexpr int SmoothingKernel = 27;

protected:
    bool run(PipelineContext& pipeline) override;

    // "<command>" of the log lines.
    virtual const char* logName() const = 0;
    virtual CommandTypes replyTag() const = 0;
    // Reads what else the request holds; false refuses it.
    virtual bool readMore(const QJsonObject& request);
    // Stores the request's ROI; false when a settings write failed.
    virtual bool storeRoi(SettingsCalibration& settings, const cv::Rect& roi) = 0;
    virtual cv::Rect storedRoi(const SettingsCalibration& settings) const = 0;
    virtual cv::Mat image(PipelineContext& pipeline) const = 0;
    virtual QString emptyRoiMessage() const = 0;
    virtual QString matrixFileName(const QString& colorName) const = 0;
    virtual QString previewFileName(const QString& colorName) const = 0;

private:
    // Writes preview and matrix; false with the error set.
    bool saveFiles(const cv::Mat& smoothed, Global::Color color);

    bool m_success = false;
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_FLATFIELDCALIBRATION_H
