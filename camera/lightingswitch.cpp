/*
 * Scoped lighting by profile. The constructor applies the profile's brightnesses through the
 * camera's service collection, for every colour or only the listed ones, then switches the default
 * lights on. The destructor resets the camera's lighting.
 */
#include "camera/lightingswitch.h"

#include <QDebug>

#include "camera/camerainterfacecontroller.h"
#include "camera/icamerainterface.h"
#include "common/servicecollectionbase.h"

namespace KT7ImgProcWorkflow {

namespace {

ICameraInterface* activeCamera()
{
    return CameraInterfaceController::instance()->getCameraInterface();
}

} // namespace

LightingSwitch::LightingSwitch(const QString& profile, const std::vector<Global::Color>& colors)
{
    qInfo() << __FILE__ << __LINE__ << Q_FUNC_INFO << "lighting is switched on";
    ICameraInterface* camera = activeCamera();
    if (!camera)
        return;
    // Without a service collection the profile is skipped, but the default lights are still
    // switched on.
    if (ServiceCollectionBase* services = camera->serviceCollectionBase()) {
        if (colors.empty())
            services->setProfileToLighting(profile);
        else
            services->switchLightsOn(colors, profile);
    }
    camera->switchDefaultLightsOn();
}

LightingSwitch::~LightingSwitch()
{
    if (ICameraInterface* camera = activeCamera())
        camera->resetLighting();
    qInfo() << __FILE__ << __LINE__ << Q_FUNC_INFO << "lighting is switched off";
}

} // namespace KT7ImgProcWorkflow
