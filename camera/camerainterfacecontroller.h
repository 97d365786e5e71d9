#ifndef KT7IMGPROCWORKFLOW_CAMERAINTERFACECONTROLLER_H
#define KT7IMGPROCWORKFLOW_CAMERAINTERFACECONTROLLER_H

#include <atomic>

namespace KT7ImgProcWorkflow {

class ICameraInterface;

// Where everyone finds the one active camera. It does not own the camera;
// a camera that is destroyed takes itself out.
class CameraInterfaceController
{
public:
    static CameraInterfaceController* instance();

    CameraInterfaceController(const CameraInterfaceController&) = delete;
    CameraInterfaceController& operator=(const CameraInterfaceController&) = delete;

    void setCameraInterface(ICameraInterface* cameraInterface);
    // Null before setCameraInterface.
    ICameraInterface* getCameraInterface() const;
    // Forgets the camera if it is the active one.
    void removeCameraInterface(const ICameraInterface* cameraInterface);

private:
    CameraInterfaceController() = default;

    std::atomic<ICameraInterface*> m_cameraInterface {nullptr};
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_CAMERAINTERFACECONTROLLER_H
