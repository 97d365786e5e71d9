#ifndef KT7TEST_INSTRUMENTBENCH_H
#define KT7TEST_INSTRUMENTBENCH_H

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "camera/v4l2dev.h"
#include "simulation/instrumentmodel.h"
#include "simulation/instrumentsensor.h"
#include "tests/support/simcamera/camerabench.h"
#include "tests/support/videodevice/fakevideodevice.h"

namespace KT7ImgProcWorkflow {
class HardwareCameraInterface;
}

namespace KT7Test {

// The camera bench with the simulated instrument under the hardware
// camera: the sensor's frames come from the instrument model and the LED
// values on the bench's bus, behind the recording video device (so a test
// can fail a sensor call), with the driver's sysfs entry in the bench's
// system root. The hardware camera is initialised, has the bench's LED
// driver and is the active camera while the bench lives.
class InstrumentBench : public CameraBench
{
public:
    explicit InstrumentBench(const Simulation::CassetteScene& scene = Simulation::CassetteScene::instrument(),
                             const Simulation::InstrumentOptics& optics = Simulation::InstrumentOptics());
    ~InstrumentBench();

    // False when the camera bench or the camera did not start.
    bool isValid() const { return m_valid; }

    const Simulation::InstrumentModel& model() const { return m_model; }
    Simulation::InstrumentSensor& sensor() { return m_sensor; }
    FakeVideoDevice& video() { return m_video; }
    KT7ImgProcWorkflow::HardwareCameraInterface& cameraInterface() { return *m_camera; }
    // The mean the model gives the rectangle in the sensor's present state.
    double expectedMean(const cv::Rect& rect) const;
    // The sensor's state at each frame it delivered, in order.
    std::vector<Simulation::SensorState> frameStates() const { return m_sensor.frameStates(); }
    void clearFrameStates() { m_sensor.clearFrameStates(); }
    // Called on the capturing thread before each frame is drawn, with the
    // number of frames drawn before it; may hold that thread. Set while no
    // capture runs.
    void setFrameHook(std::function<void(size_t)> hook) { m_sensor.setFrameHook(std::move(hook)); }
    // Draws the frames delivered since the last clear once more, for a benchmark to time the
    // sensor's share of whatever took those frames.
    void redraw() const;
    // Whether every LED of every group is off in the state.
    static bool ledsOff(const Simulation::SensorState& state)
    {
        for (const auto& group : state.leds) {
            for (int value : group) {
                if (value != 0)
                    return false;
            }
        }
        return true;
    }

private:
    // Writes down what each frame was taken with.
    class RecordingSensor : public Simulation::InstrumentSensor
    {
    public:
        using Simulation::InstrumentSensor::InstrumentSensor;
        size_t drawFrame(const v4l2_pix_format& format, unsigned sequence, unsigned char* into,
                         size_t size) override;
        std::vector<Simulation::SensorState> frameStates() const;
        void clearFrameStates();
        void setFrameHook(std::function<void(size_t)> hook) { m_hook = std::move(hook); }

    private:
        mutable std::mutex m_mutex;
        std::vector<Simulation::SensorState> m_states;
        std::function<void(size_t)> m_hook;
    };

    Simulation::InstrumentModel m_model;
    FakeVideoDevice m_video;
    RecordingSensor m_sensor;
    Camera::V4l2Dev m_layer;
    std::unique_ptr<KT7ImgProcWorkflow::HardwareCameraInterface> m_camera;
    bool m_valid = false;
};

} // namespace KT7Test

#endif // KT7TEST_INSTRUMENTBENCH_H
