#ifndef KT7IMGPROCWORKFLOW_LIGHTINGSTABILITYMEASUREMENTCOMMAND_H
#define KT7IMGPROCWORKFLOW_LIGHTINGSTABILITYMEASUREMENTCOMMAND_H

#include <tuple>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QTextStream>

#include <opencv2/core.hpp>

#include "common/global.h"
#include "imageprocessingworkflow/framework/abstractcommand.h"

namespace KT7ImgProcWorkflow {

class ICameraInterface;

// Tag 15, a service measurement: chosen colours on at one brightness for a
// number of iterations, raw captures at a fixed integration time, and per
// capture a time stamp and the mean of the gray-value target area, returned
// as semicolon-separated text and, when asked, the images.
class LightingStabilityMeasurementCommand : public AbstractCommand
{
    Q_OBJECT
public:
    explicit LightingStabilityMeasurementCommand(QObject* parent = nullptr);

    bool fromJson(const QJsonObject& request) override;
    // Every frame of the captures with its exposure, every wait and every
    // pause; like the calibrations, it waits for the camera over many frames.
    qint64 estimatedWork(const QJsonObject& request) const override;
    bool isCalibration() const override { return true; }
    int protocolCommandVersion() override { return 1; }
    TcpReply getTcpReply() override;

    // One iteration: lights on, wait, the captures, lights off again.
    bool captureImage(QTextStream& stream, int iteration);
    // "<local time>;<iteration>;<capture>;<mean with a decimal comma>".
    static void logGrayValue(QTextStream& stream, int iteration, int capture, double meanGrayValue);

    const QString& measurement() const { return m_measurement; }
    // File name and Base64 PNG text per image, in capture order.
    const std::vector<std::pair<QString, QByteArray>>& images() const { return m_images; }
    bool success() const { return m_success; }

    // Every image stays in memory until the reply; the captures of one
    // request (iterations times captures per iteration) are bounded.
    static constexpr qint64 MaxCapturesWithImages = 20;
    static constexpr qint64 MaxCaptures = 10000;
    // The iterations, too, even without captures.
    static constexpr qint64 MaxIterations = MaxCaptures;
    // Each pause and each wait; the work budget bounds their sum.
    static constexpr quint32 MaxPauseMs = 500;

protected:
    bool run(PipelineContext& pipeline) override;

private:
    bool readRequest(const QJsonObject& request);
    qint64 captureCount() const;
    // Mean of the target area of one capture; false with the error set.
    bool measure(ICameraInterface& camera, const cv::Rect& roi, int iteration, int capture, double& mean);

    bool m_success = false;
    QString m_measurement;
    std::vector<std::tuple<Global::Color, int>> m_lights;
    quint32 m_integrationTime = 0;
    qint32 m_iterations = 0;
    qint32 m_capturesPerIteration = 0;
    qint32 m_brightness = 0;
    quint32 m_pauseAfterIteration = 0;
    quint32 m_waitAfterLightOn = 0;
    bool m_sendImages = false;
    std::vector<std::pair<QString, QByteArray>> m_images;
    qint64 m_imageBytes = 0;
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_LIGHTINGSTABILITYMEASUREMENTCOMMAND_H
