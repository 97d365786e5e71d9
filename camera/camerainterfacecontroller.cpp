/*
 * One process-wide camera pointer, held in an atomic so that threads read and write it as a whole
 * value.
 */
#include "camera/camerainterfacecontroller.h"

namespace KT7ImgProcWorkflow {

CameraInterfaceController* CameraInterfaceController::instance()
{
    static CameraInterfaceController controller;
    return &controller;
}

void CameraInterfaceController::setCameraInterface(ICameraInterface* cameraInterface)
{
    m_cameraInterface = cameraInterface;
}

ICameraInterface* CameraInterfaceController::getCameraInterface() const
{
    return m_cameraInterface;
}

void CameraInterfaceController::removeCameraInterface(const ICameraInterface* cameraInterface)
{
    ICameraInterface* expected = const_cast<ICameraInterface*>(cameraInterface);
    // Clears the pointer only while it still equals the given one, so a camera going away never
    // removes a newer one.
    m_cameraInterface.compare_exchange_strong(expected, nullptr);
}

} // namespace KT7ImgProcWorkflow
