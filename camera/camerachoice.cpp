/*
 * Builds and starts the active camera. The camera settings pick the folder-replay camera, or else
 * the one the caller's factory makes. The chosen camera then gets the service collection, is
 * initialised, receives the services' lighting and is registered with the controller. Every
 * failure goes through one helper that logs it and fills in the result, so a camera already made
 * stays in the result.
 */
#include "camera/camerachoice.h"

#include <exception>

#include <boost/log/trivial.hpp>

#include "camera/camerainterfacecontroller.h"
#include "camera/dummycamerainterface.h"
#include "camera/settingscontroller.h"
#include "common/servicecollectionbase.h"
#include "common/settings_camera.h"

namespace KT7ImgProcWorkflow {

namespace {

// Takes the result by value and hands it back, so a camera built before the failure still reaches
// the caller.
CameraChoice::Result failed(CameraChoice::Result result, const QString& error)
{
    BOOST_LOG_TRIVIAL(error) << "Camera start failed: " << error.toStdString();
    result.started = false;
    result.error = error;
    return result;
}

} // namespace

CameraChoice::Result CameraChoice::start(ServiceCollectionBase* services, const HardwareCameraFactory& hardwareCamera)
{
    Result result;
    // The settings controller must see the services before cameraSettings() is read on the next
    // line.
    SettingsController::instance()->setServiceCollectionBase(services);
    const SettingsCamera* settings = SettingsController::instance()->cameraSettings();
    if (!settings)
        return failed(std::move(result), QStringLiteral("No camera settings"));

    if (settings->dummyCameraInterfaceEnabled()) {
        auto dummy = std::make_unique<DummyCameraInterface>();
        dummy->setDummyImageFolder(settings->dummyImageFolder());
        result.camera = std::move(dummy);
    } else if (hardwareCamera) {
        result.camera = hardwareCamera();
    }
    if (!result.camera)
        return failed(std::move(result), QStringLiteral("No hardware camera available"));

    result.camera->setServiceCollectionBase(services);
    // An init() that throws is reported with the exception's text rather than escaping; the
    // hardware camera throws on a sensor error code.
    try {
        if (!result.camera->init())
            return failed(std::move(result), QStringLiteral("The camera could not be initialized"));
    } catch (const std::exception& e) {
        return failed(std::move(result), QString::fromStdString(e.what()));
    }
    // Reached only after a successful init, so a camera that failed gets neither the lighting nor
    // the registration.
    result.camera->setLightingControl(services->lighting());
    CameraInterfaceController::instance()->setCameraInterface(result.camera.get());
    result.started = true;
    return result;
}

} // namespace KT7ImgProcWorkflow
