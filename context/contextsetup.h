#ifndef CONTEXTSETUP_H
#define CONTEXTSETUP_H

#include <optional>

#include "camera/camerachoice.h"
#include "camera/hardwarecamerainterface.h"
#include "network/tcpserver.h"
#include "servicecollection/devicelayers.h"

namespace KT7Connectivity {
class NetworkOnlineState;
}

// What the composition root builds on besides the settings: the instrument's
// own parts unless a test or a bench replaces them.
struct ContextSetup
{
    // The platform's devices (the simulated instrument with KT7_PLATFORM=desktop).
    std::optional<Services::DeviceLayers> devices;
    KT7ImgProcWorkflow::CameraChoice::HardwareCameraFactory hardwareCamera =
        KT7ImgProcWorkflow::HardwareCameraInterface::create;
    quint16 studioPort = KT7Connectivity::TcpServer::StudioPort;
    // Null: the bearer management. Becomes the studio server's child.
    KT7Connectivity::NetworkOnlineState* onlineState = nullptr;
};

#endif // CONTEXTSETUP_H
