// The simulated instrument's cost: rendering one frame of the instrument model (2592 x 1944,
// 8-bit, LEDs of all four groups, noise), and a 36-frame averaged capture through the sensor
// interface on the desktop instrument: the burst the hardware camera's average takes, with each
// frame accumulated as it does. Aim: at most 50 ms per frame on one core.
#include <cstdio>

#include <QByteArray>
#include <QTemporaryDir>

#include <opencv2/imgproc.hpp>

#include "benchtiming.h"
#include "camera/pixeldatawrapper.h"
#include "camera/sensorinterface.h"
#include "simulation/desktopinstrument.h"
#include "simulation/simulatedleddriver.h"

int main()
{
    Simulation::DesktopInstrument instrument;
    Simulation::SensorState state;
    state.exposureUs = 30000.0;
    for (auto& group : state.leds)
        group = {{0, 30, 0}};
    cv::Mat frame(instrument.model().size(), CV_8UC1);
    unsigned sequence = 0;
    const double renderMs = KT7Bench::medianMs(20, [&] { instrument.model().render(state, sequence++, frame.data); });
    std::printf("render one frame: %.1f ms (aim <= 50 ms)\n", renderMs);
    v4l2_pix_format format{};
    format.width = static_cast<unsigned>(frame.cols);
    format.height = static_cast<unsigned>(frame.rows);
    format.bytesperline = format.width;
    format.sizeimage = format.width * format.height;
    const double sensorMs = KT7Bench::medianMs(20, [&] { instrument.sensor().frame(format, sequence++); });
    std::printf("one frame from the simulated sensor (new buffer): %.1f ms\n", sensorMs);

    QTemporaryDir root;
    qputenv("KT7_SYSROOT", root.path().toLocal8Bit());
    if (!root.isValid() || !instrument.install()) {
        std::fprintf(stderr, "desktop instrument not installed\n");
        return 1;
    }
    for (int group = 1; group <= 4; ++group)
        instrument.bus()->setRegister(Simulation::SimulatedLedDriver::address,
                                      Simulation::SimulatedLedDriver::colourRegister(group, 1), 30);
    const unsigned count = 36;
    double averageMs = 0.0;
    {
        Camera::SensorInterface sensor;
        if (sensor.init() != 0) {
            std::fprintf(stderr, "sensor did not start\n");
            return 1;
        }
        sensor.setExposureTime(30000);
        cv::Mat accumulator(instrument.model().size(), CV_32FC1);
        averageMs = KT7Bench::medianMs(5, [&] {
            KT7ImgProcWorkflow::PixelDataWrapper burst(count);
            const unsigned captured = sensor.capture(burst.records(), burst.count());
            accumulator.setTo(0);
            for (unsigned i = 0; i < captured; ++i)
                cv::accumulate(cv::Mat(accumulator.size(), CV_8UC1, burst[i].data), accumulator);
        });
        sensor.disconnect();
    }
    std::printf("36-frame averaged capture: %.0f ms, %.1f ms per frame (aim <= 50 ms per frame)\n", averageMs,
                averageMs / count);
    return 0;
}
