/*
 * Scoped lighting for a capture. The constructor stores either plain colours or colour and
 * brightness pairs, with a flag saying which. switchLightOn passes them to the active camera, and
 * the destructor switches the same colours off. The camera is looked up anew on each call, so the
 * camera active at that moment is the one used.
 */
#include "camera/lightingcontrol.h"

#include <QStringList>

#include "camera/camerainterfacecontroller.h"
#include "camera/colorname.h"
#include "camera/icamerainterface.h"

namespace KT7ImgProcWorkflow {

LightingControl::LightingControl(std::vector<Global::Color> colors)
    : m_usePlainColors(true)
    , m_colors(std::move(colors))
{
}

LightingControl::LightingControl(std::vector<std::tuple<Global::Color, int>> colorBrightness)
    : m_usePlainColors(false)
    , m_colorBrightness(std::move(colorBrightness))
{
}

LightingControl::~LightingControl()
{
    ICameraInterface* camera = CameraInterfaceController::instance()->getCameraInterface();
    if (!camera)
        return;
    // In pair mode m_colors starts empty, so after this loop it holds exactly the colours of the
    // pairs, which is what switchLightsOff needs.
    if (!m_usePlainColors) {
        for (const auto& pair : m_colorBrightness)
            m_colors.push_back(std::get<0>(pair));
    }
    camera->switchLightsOff(m_colors);
}

bool LightingControl::switchLightOn()
{
    ICameraInterface* camera = CameraInterfaceController::instance()->getCameraInterface();
    if (!camera)
        return false;
    return m_usePlainColors ? camera->switchLightsOn(m_colors, QStringLiteral("capture"))
                            : camera->switchLightsOn(m_colorBrightness);
}

QString colorToString(Global::Color color)
{
    return color == Global::Red || color == Global::Green ? colorName(color) : colorName(Global::Blue);
}

QString colorsToString(const std::vector<std::tuple<Global::Color, int>>& colorBrightness)
{
    QStringList names;
    for (const auto& pair : colorBrightness)
        names << colorToString(std::get<0>(pair));
    return names.join(QStringLiteral(", "));
}

} // namespace KT7ImgProcWorkflow
