#ifndef KT7IMGPROCWORKFLOW_CAMERALINEARITYMEASUREMENTCOMMAND_H
#define KT7IMGPROCWORKFLOW_CAMERALINEARITYMEASUREMENTCOMMAND_H

#include <tuple>
#include <vector>

#include <opencv2/core.hpp>

#include "common/global.h"
#include "imageprocessingworkflow/framework/abstractcommand.h"

namespace KT7ImgProcWorkflow {

class ICameraInterface;

// Tag 30: the photon transfer of the sensor. Over N integration times it
// takes pairs of raw frames, first with the LEDs as they are (dark), then
// with the asked colours lit, and keeps per point the dark-corrected mean and
// temporal variance of the ROI. Lines are fitted to mean over time and to
// variance over mean, up to 0.7 of the point where the variance stops
// rising. Nothing is stored; the camera keeps the last time measured.
class CameraLinearityMeasurementCommand : public AbstractCommand
{
    Q_OBJECT
public:
    explicit CameraLinearityMeasurementCommand(QObject* parent = nullptr);

    bool fromJson(const QJsonObject& request) override;
    // Per point twice the sensor settling and two captures, and the wait
    // after the light is on.
    qint64 estimatedWork(const QJsonObject& request) const override;
    bool isCalibration() const override { return true; }
    int protocolCommandVersion() override { return 1; }
    TcpReply getTcpReply() override;

    // Every point is four full frames on the main thread.
    static constexpr quint32 MaxMeasuredPoints = 64;
    // The pause before the lit pass blocks the main thread too.
    static constexpr quint32 MaxWaitAfterLightIsOnMs = 60000;

    // Of two frames of one scene: half the variance of their difference
    // (population variance) and the mean of both.
    static void getMeanAndVarianceOfTwoImages(const cv::Mat& first, const cv::Mat& second, double& mean,
                                              double& variance);
    // The highest k (down to 2) whose variance exceeds both before it; 0 for none.
    static int getSaturationIndex(const std::vector<double>& variances);
    // How many of the first points the fits use: 0.7 of the saturation index, rounded.
    static int fittedPoints(int saturationIndex);
    // Least-squares line (vx, vy, x0, y0) through at least one point.
    static cv::Vec4f regression(const std::vector<cv::Point2f>& points);

protected:
    bool run(PipelineContext& pipeline) override;

private:
    quint32 integrationTime(quint32 point) const;
    // Two frames at the point's time (noted as used), their ROI's mean and
    // variance; false with the error set.
    bool measurePoint(ICameraInterface& camera, quint32 point, double& mean, double& variance);
    bool captureRoi(ICameraInterface& camera, quint32 microseconds, cv::Mat& roi);
    bool measureDarkValues(ICameraInterface& camera);
    bool executeMeasurementsWithLighting(ICameraInterface& camera);

    quint32 m_lowerTime = 0;
    quint32 m_upperTime = 0;
    quint32 m_waitAfterLightIsOn = 0;
    quint32 m_points = 0;
    cv::Rect m_roi;
    bool m_getImages = false;
    std::vector<std::tuple<Global::Color, int>> m_lights;

    bool m_success = false;
    cv::Vec4f m_meanRegression;
    cv::Vec4f m_varianceRegression;
    int m_saturationIndex = 0;
    std::vector<double> m_meanValues;
    std::vector<double> m_darkMeans;
    std::vector<double> m_varianceValues;
    std::vector<double> m_darkVariances;
    std::vector<quint32> m_usedIntegrationTimes;
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_CAMERALINEARITYMEASUREMENTCOMMAND_H
