#ifndef KT7IMGPROCWORKFLOW_DETERMINEBLCCOMMAND_H
#define KT7IMGPROCWORKFLOW_DETERMINEBLCCOMMAND_H

#include <opencv2/core.hpp>

#include "imageprocessingworkflow/framework/abstractcommand.h"
#include "imageprocessingworkflow/framework/requestlimits.h"

namespace KT7ImgProcWorkflow {

class ICameraInterface;

// Tag 31: the lowest black-level target of a range whose raw capture keeps
// (almost) no pixel at 0. It is stored as Camera/BLC and left on the sensor;
// without one the previous value is put back.
class DetermineBLCCommand : public AbstractCommand
{
    Q_OBJECT
public:
    explicit DetermineBLCCommand(QObject* parent = nullptr);

    bool fromJson(const QJsonObject& request) override;
    // Per value of the range the sensor settling and a capture, at most.
    qint64 estimatedWork(const QJsonObject& request) const override;
    bool isCalibration() const override { return true; }
    int protocolCommandVersion() override { return 1; }
    TcpReply getTcpReply() override;

    static constexpr quint32 MaxBlc = 65535;
    // The whole frame as PNG at the highest compression.
    static constexpr qint64 ReplyImagePasses = RequestLimits::PngFramePasses;

    unsigned validBlc() const { return m_validBlc; }
    double imageMean() const { return m_mean; }
    double imageStdDev() const { return m_stdDev; }

protected:
    bool run(PipelineContext& pipeline) override;

private:
    // The camera's error, the previous BLC back in the settings and on the sensor.
    bool failAndRestore(ICameraInterface& camera, unsigned short previous);
    bool restore(ICameraInterface& camera, unsigned short previous);

    cv::Mat m_image;
    quint32 m_integrationTime = 0;
    quint32 m_lowerBlc = 0;
    quint32 m_upperBlc = 0;
    unsigned m_validBlc = 0;
    double m_mean = 0.0;
    double m_stdDev = 0.0;
    bool m_success = false;
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_DETERMINEBLCCOMMAND_H
