/*
 * Puts the hardware camera over a simulated instrument. The recording sensor draws frames from the
 * instrument model through a fake video device, and the V4L2 layer over that device is installed
 * as the sensor interface's device layer. Construction stops at the first failed prerequisite.
 * Each drawn frame records the sensor state under a mutex, so a test can read the states while the
 * capture thread appends.
 */
#include "tests/support/simcamera/instrumentbench.h"

#include <exception>
#include <vector>

#include "camera/camerainterfacecontroller.h"
#include "camera/hardwarecamerainterface.h"
#include "camera/sensorinterface.h"
#include "tests/support/simcamera/lightingservicecollection.h"

namespace KT7Test {

InstrumentBench::InstrumentBench(const Simulation::CassetteScene& scene, const Simulation::InstrumentOptics& optics)
    : m_model(scene, optics)
    , m_sensor(m_model, bus())
    , m_layer(m_video)
{
    m_sensor.attach(m_video);
    if (!CameraBench::isValid() || !m_video.publishNodes()
        || !root().mkpath(QStringLiteral("/sys/bus/i2c/drivers/mt9p031/2-0048")))
        return;
    Camera::SensorInterface::setDeviceLayer(&m_layer);
    m_camera = std::make_unique<KT7ImgProcWorkflow::HardwareCameraInterface>();
    m_camera->setServiceCollectionBase(&services());
    // An exception from init counts as a failed start and does not leave the constructor.
    try {
        m_valid = m_camera->init();
    } catch (const std::exception&) {
        m_valid = false;
    }
    m_camera->setLightingControl(&leds());
    KT7ImgProcWorkflow::CameraInterfaceController::instance()->setCameraInterface(m_camera.get());
    // Clears what init produced on the bus, on the video device and in the state record, so a test
    // sees only its own calls and frames.
    bus().clearMessages();
    m_video.clearCalls();
    m_sensor.clearFrameStates();
}

InstrumentBench::~InstrumentBench()
{
    KT7ImgProcWorkflow::CameraInterfaceController::instance()->setCameraInterface(nullptr);
    // The sensor's record goes before the layer it uses.
    m_camera.reset();
    Camera::SensorInterface::setDeviceLayer(nullptr);
}

double InstrumentBench::expectedMean(const cv::Rect& rect) const
{
    return m_model.noiseFreeMean(m_sensor.state(), rect);
}

void InstrumentBench::redraw() const
{
    // One byte per pixel of the model's size, reused for every frame; the drawn pixels are thrown
    // away.
    std::vector<unsigned char> pixels(static_cast<size_t>(m_model.size().area()));
    unsigned sequence = 0;
    for (const Simulation::SensorState& state : m_sensor.frameStates())
        m_model.render(state, sequence++, pixels.data());
}

size_t InstrumentBench::RecordingSensor::drawFrame(const v4l2_pix_format& format, unsigned sequence,
                                                  unsigned char* into, size_t size)
{
    // The hook runs before this frame's state is recorded, outside the lock, so it gets the count
    // of earlier frames and may block without holding up frameStates readers.
    if (m_hook)
        m_hook(frameStates().size());
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_states.push_back(state());
    }
    return Simulation::InstrumentSensor::drawFrame(format, sequence, into, size);
}

std::vector<Simulation::SensorState> InstrumentBench::RecordingSensor::frameStates() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    // Returns a copy, so a caller can iterate while the capture thread keeps appending.
    return m_states;
}

void InstrumentBench::RecordingSensor::clearFrameStates()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_states.clear();
}

} // namespace KT7Test
