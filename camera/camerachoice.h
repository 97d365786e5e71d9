#ifndef KT7IMGPROCWORKFLOW_CAMERACHOICE_H
#define KT7IMGPROCWORKFLOW_CAMERACHOICE_H

#include <functional>
#include <memory>

#include <QString>

#include "camera/icamerainterface.h"

class ServiceCollectionBase;

namespace KT7ImgProcWorkflow {

// The start-up of the camera: choose the replay or the hardware camera by
// the camera settings, wire it, initialise it and make it the active one.
class CameraChoice
{
public:
    using HardwareCameraFactory = std::function<std::unique_ptr<ICameraInterface>()>;

    struct Result
    {
        // Owned by the caller for the rest of the run, also when it did not start.
        std::unique_ptr<ICameraInterface> camera;
        // False: init() threw or returned false; the camera then has no LED
        // driver and is not the active camera.
        bool started = false;
        QString error;
    };

    // services must hold the settings. The hardware camera comes from the
    // factory, which lives with the sensor driver.
    static Result start(ServiceCollectionBase* services, const HardwareCameraFactory& hardwareCamera);
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_CAMERACHOICE_H
