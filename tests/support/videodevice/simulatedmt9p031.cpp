/*
 * Extends the simulation's MT9P031 with a log of successful register writes and with frames scaled
 * from a scene by exposure and gain.
 */
#include "tests/support/videodevice/simulatedmt9p031.h"

namespace KT7Test {

namespace {

QString hexText(uint64_t value)
{
    return QStringLiteral("0x") + QString::number(value, 16);
}

} // namespace

SimulatedMt9p031::SimulatedMt9p031(const cv::Mat& scene, double referenceExposureUs, double referenceGain)
    : m_scene(scene)
    , m_referenceExposureUs(referenceExposureUs)
    , m_referenceGain(referenceGain)
{
}

int SimulatedMt9p031::write(uint32_t match, uint64_t reg, uint64_t value)
{
    const int result = Simulation::SimulatedMt9p031::write(match, reg, value);
    if (result == 0)
        m_writes.append(hexText(reg) + QStringLiteral(" = ") + hexText(value & 0xFFFF));
    return result;
}

QByteArray SimulatedMt9p031::frame(const v4l2_pix_format& format, unsigned)
{
    const int bytes = static_cast<int>(format.sizeimage);
    // A missing scene or one whose pixel count differs from sizeimage gives an all-zero frame.
    if (m_scene.empty() || static_cast<int>(m_scene.total()) != bytes)
        return QByteArray(bytes, '\0');
    // Equal to 1 at the reference exposure with gain() at 8 × referenceGain. Doubling the exposure
    // gives 2, and convertTo then saturates pixels at 255.
    const double factor = exposureUs() / m_referenceExposureUs * gain() / (8.0 * m_referenceGain);
    // The scaled frame is rebuilt only when the factor changes, and is otherwise reused.
    if (factor != m_cachedFactor) {
        cv::Mat scaled;
        m_scene.convertTo(scaled, CV_8U, factor);
        m_cachedFrame = QByteArray(reinterpret_cast<const char*>(scaled.data), bytes);
        m_cachedFactor = factor;
    }
    return m_cachedFrame;
}

} // namespace KT7Test
