#ifndef KT7IMGPROCWORKFLOW_LIGHTINGCONTROL_H
#define KT7IMGPROCWORKFLOW_LIGHTINGCONTROL_H

#include <tuple>
#include <vector>

#include <QString>

#include "common/global.h"

namespace KT7ImgProcWorkflow {

// Lights colours on the active camera when asked and always switches them
// off again when it goes: plain colours at the brightness of the profile
// "capture", or colours at brightnesses of their own. Without an active
// camera it does nothing.
class LightingControl
{
public:
    explicit LightingControl(std::vector<Global::Color> colors);
    explicit LightingControl(std::vector<std::tuple<Global::Color, int>> colorBrightness);
    ~LightingControl();
    LightingControl(const LightingControl&) = delete;
    LightingControl& operator=(const LightingControl&) = delete;

    // The camera's result; false without a camera.
    bool switchLightOn();

private:
    bool m_usePlainColors;
    std::vector<Global::Color> m_colors;
    std::vector<std::tuple<Global::Color, int>> m_colorBrightness;
};

// "Red", "Green"; any other value "Blue".
QString colorToString(Global::Color color);
// The colour names of the pairs, separated by ", ".
QString colorsToString(const std::vector<std::tuple<Global::Color, int>>& colorBrightness);

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_LIGHTINGCONTROL_H
