#ifndef KT7TEST_SIMULATEDMT9P031_H
#define KT7TEST_SIMULATEDMT9P031_H

#include <QByteArray>
#include <QStringList>

#include <opencv2/core.hpp>

#include "simulation/simulatedmt9p031.h"

namespace KT7Test {

// The simulated MT9P031 with its register writes recorded and frames whose
// gray follows the exposure and the gain now in the registers: a scene,
// taken as the frame at the reference exposure and gain, scaled by both and
// saturated to 0..255.
class SimulatedMt9p031 : public Simulation::SimulatedMt9p031
{
public:
    // scene: 8-bit, one channel, the size of the capture format. Gains are
    // factors: a register value of 8 is 1.0, the driver's default 32 is 4.0.
    SimulatedMt9p031(const cv::Mat& scene, double referenceExposureUs, double referenceGain = 4.0);

    int write(uint32_t address, uint64_t reg, uint64_t value) override;
    QByteArray frame(const v4l2_pix_format& format, unsigned sequence) override;
    QByteArray frame(const v4l2_pix_format& format) { return frame(format, 0); }

    // Register writes so far, "0x2d = 0x20" each.
    QStringList writes() const { return m_writes; }
    void clearWrites() { m_writes.clear(); }

private:
    cv::Mat m_scene;
    double m_referenceExposureUs;
    double m_referenceGain;
    double m_cachedFactor = -1.0;
    QByteArray m_cachedFrame;
    QStringList m_writes;
};

} // namespace KT7Test

#endif // KT7TEST_SIMULATEDMT9P031_H
