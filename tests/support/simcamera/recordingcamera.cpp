/*
 * Writes down each exposure, light and capture call as one text line in calls, then forwards the
 * call unchanged to the simulated camera. Tests can then compare the order of calls without
 * changing what the camera does.
 */
#include "tests/support/simcamera/recordingcamera.h"

namespace KT7Test {

bool RecordingCamera::setGlobalIntegrationTime(unsigned microseconds)
{
    calls << QStringLiteral("exposure %1").arg(microseconds);
    return SimulatedCamera::setGlobalIntegrationTime(microseconds);
}

bool RecordingCamera::switchLightsOn(const std::vector<std::tuple<Global::Color, int>>& lights)
{
    QStringList on;
    for (const auto& light : lights)
        on << QStringLiteral("%1/%2").arg(std::get<0>(light)).arg(std::get<1>(light));
    // trimmed() makes an empty list log as plain "on"; one light at brightness 50 logs "on
    // <colour>/50".
    calls << (QStringLiteral("on ") + on.join(QLatin1Char(' '))).trimmed();
    return SimulatedCamera::switchLightsOn(lights);
}

bool RecordingCamera::switchLightsOff(const std::vector<Global::Color>& colors)
{
    QStringList off;
    for (Global::Color color : colors)
        off << QString::number(color);
    calls << (QStringLiteral("off ") + off.join(QLatin1Char(' '))).trimmed();
    return SimulatedCamera::switchLightsOff(colors);
}

cv::Mat RecordingCamera::getUnmodifiedImageCapture()
{
    calls << QStringLiteral("capture");
    return SimulatedCamera::getUnmodifiedImageCapture();
}

} // namespace KT7Test
