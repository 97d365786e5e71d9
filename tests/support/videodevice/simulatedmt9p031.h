#ifndef KT7TEST_SIMULATEDMT9P031_H
#define KT7TEST_SIMULATEDMT9P031_H

#include <cstdint>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <opencv2/core.hpp>

#include <linux/videodev2.h>

#include "tests/support/videodevice/registermap.h"

namespace KT7Test {

class FakeVideoDevice;

// An MT9P031 behind a FakeVideoDevice: its registers (chip version 0x1801,
// window, blanking, shutter width and delay, address modes, gains,
// black-level offsets, read mode, test pattern), the sensor driver's
// controls that write them, and frames whose gray follows the exposure and
// the gain now in the registers: a scene, taken as the frame at the
// reference exposure and gain, scaled by both and saturated to 0..255.
// The exposure is the sensor's own arithmetic from the registers.
class SimulatedMt9p031 : public RegisterMap
{
public:
    static constexpr uint16_t chipVersion = 0x1801;
    static constexpr uint32_t address = 0x48;

    // scene: 8-bit, one channel, the size of the capture format. Gains are
    // factors: a register value of 8 is 1.0, the driver's default 32 is 4.0.
    SimulatedMt9p031(const cv::Mat& scene, double referenceExposureUs, double referenceGain = 4.0);

    // Registers, controls and frames of the fake's sensor entity.
    void attach(FakeVideoDevice& fake);

    int read(uint32_t address, uint64_t reg, uint64_t* value) override;
    int write(uint32_t address, uint64_t reg, uint64_t value) override;
    // V4L2 controls of the sensor driver; 0 or an errno value.
    int setControl(uint32_t id, int64_t value);

    // The exposure in microseconds and the gain factor (register value as
    // the sensor reads it, 8 = x1) of the first green channel, in force now.
    double exposureUs() const;
    double gain() const;
    uint32_t shutterWidth() const;
    // The frame the sensor delivers now.
    QByteArray frame(const v4l2_pix_format& format);
    // Register writes so far, "0x2d = 0x20" each.
    QStringList writes() const { return m_writes; }
    void clearWrites() { m_writes.clear(); }

private:
    static double decodedGain(uint64_t value);

    cv::Mat m_scene;
    double m_referenceExposureUs;
    double m_referenceGain;
    double m_cachedFactor = -1.0;
    QByteArray m_cachedFrame;
    QStringList m_writes;
};

} // namespace KT7Test

#endif // KT7TEST_SIMULATEDMT9P031_H
