#ifndef KT7IMGPROCWORKFLOW_GAINCALIBRATIONCOMMAND_H
#define KT7IMGPROCWORKFLOW_GAINCALIBRATIONCOMMAND_H

#include <QString>

#include "common/global.h"
#include "imageprocessingworkflow/framework/abstractcommand.h"

class SettingsCalibration;

namespace KT7ImgProcWorkflow {

class ICameraInterface;

// Tag 28: balances the sensor's channel gains. Green 1 stays at the default
// gain; green 2, blue and red in turn get the gain whose averaged capture of
// an evenly lit field is the most uniform (lowest coefficient of variation),
// searched up and down from the default gain while the best one lies in
// 16..32. Each result is set on the sensor and stored; a failed capture ends
// the command with its error, the channels done before keeping theirs.
class GainCalibrationCommand : public AbstractCommand
{
    Q_OBJECT
public:
    explicit GainCalibrationCommand(QObject* parent = nullptr);

    bool fromJson(const QJsonObject& request) override;
    // The longest gain search of every channel, whatever the request.
    qint64 estimatedWork(const QJsonObject& request) const override;
    bool isCalibration() const override { return true; }
    int protocolCommandVersion() override { return 1; }
    TcpReply getTcpReply() override;

    // "red", "green1", "blue", "green2"; anything else is logged and empty.
    static QString channelColorToString(Global::Color channel);

    Global::Color lightColor() const { return m_color; }

    // Frames averaged per capture.
    static constexpr int AveragedImages = 36;
    // The search goes on while the best gain lies in this range.
    static constexpr unsigned short SearchLowestGain = 16;
    static constexpr unsigned short SearchHighestGain = 32;
    // What the sensor accepts; trials stop at its ends.
    static constexpr unsigned short SensorLowestGain = 8;
    static constexpr unsigned short SensorHighestGain = 1024;

protected:
    bool run(PipelineContext& pipeline) override;

private:
    bool calibrateColorChannel(ICameraInterface& camera, SettingsCalibration& settings, Global::Color channel);
    // One averaged capture under the request's light; false with its error set.
    bool coefficientOfVariation(double& cv);
    // False with the error set when the sensor refuses the gain.
    bool setGain(ICameraInterface& camera, Global::Color channel, int gain);
    bool storeGain(SettingsCalibration& settings, Global::Color channel, unsigned short gain);

    Global::Color m_color = Global::Green;
    unsigned short m_defaultGain = 0;
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_GAINCALIBRATIONCOMMAND_H
