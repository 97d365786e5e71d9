#ifndef CAMERA_SENSORINTERFACE_H
#define CAMERA_SENSORINTERFACE_H

#include <functional>
#include <string>
#include <vector>

#include "camera/sensortypes.h"
#include "camera/v4l2dev.h"
#include "camera/v4l2tables.h"

namespace Camera {

// The MT9P031 camera sensor on the first CSI port: finds it in sysfs, links
// and formats the media pipeline, streams, and sets exposure, gains, black
// level, flips and the test pattern through controls and sensor registers.
//
// All sensor state is process-wide: one record, replaced by a fresh default
// one by every construction and every init(id). Failures are exceptions
// whose texts begin "CSI ["; only init() reports by a code. No lock: one
// thread at a time (callers hold Kt7Util::CameraLock).
class SensorInterface
{
public:
    enum InitResult { InitOk = 0, PipelineFailed = 303, SetupFailed = 304 };
    // init() without a sensor in sysfs.
    static constexpr int NoSensorFound = 19;

    SensorInterface();
    explicit SensorInterface(const std::string& id);
    virtual ~SensorInterface();
    SensorInterface(const SensorInterface&) = delete;
    SensorInterface& operator=(const SensorInterface&) = delete;

    // The device layer every sensor uses; null selects the kernel's.
    static void setDeviceLayer(V4l2Dev* dev);

    int init();
    int init(const std::string& id);
    std::vector<std::string> scanSensors();
    void checkCam();
    int setupSubdevs(const char* entity);
    int applySettings();
    int configFrameSettings(const frameSettings& settings);
    int tryFrameCrops(frameSettings& settings);
    void disconnect();
    void setSensorTyp(sensorType type);

    Frame capture();
    Frame capture(const frameSettings& settings);
    // A burst of `count` frames into a new malloc array owned by the caller.
    unsigned capture(pixelData_t** out, unsigned int drops, unsigned int count);
    unsigned capture(pixelData_t** out, unsigned int count);
    // A burst of `count` frames read in place after the usual drops (see
    // V4l2Dev::devCaptureEach); a failure throws as the other bursts do.
    unsigned capture(const V4l2Dev::FrameReader& read, unsigned int count);
    void dropFrames(unsigned int n);

    void setExposureTime(unsigned int us);
    unsigned getExposureTime();
    void syncExposureTime(unsigned int& us, bool set);

    void setChannelGain(unsigned short gain, Channel channel);
    unsigned short readChannelGain(Channel channel);

    void setAutoBLC(unsigned short target);
    void setManualBLC(unsigned short offset);
    void setManualBLC(unsigned short analog, unsigned short digital);
    void getOffsetsBLC(colorRegs& regs);
    void setHFlip(bool on);
    void setVFlip(bool on);
    void setTestPattern(testPattersModes mode, const testPatternLevels& levels);
    void disableTestPattern();
    void resetSensor();
    void setReset(bool on);

    // op 0 read, 1 write, 2 AND, 3 OR, 4 XOR.
    static void syncSensorReg(camReg& reg, unsigned int op);
    void readSensorRegister(camReg& reg);
    void writeSensorRegister(const camReg& reg);
    uint16_t readChipVersion();

    pixelFormatRow getPixelFormat(pixelFormat index);
    videoStdRow getVideoSTD(videoSTD index);
    std::string generateStamp();

    // The settings and flags of the process-wide record.
    static frameSettings settings();
    static bool isInited();
    static bool isReady();

    static void checkRetVal(int code, const std::string& text);
    [[noreturn]] static void throwErr(const std::string& text);

private:
    // Runs a device-layer burst of `count` frames after the drops; returns the frames taken.
    unsigned burst(unsigned int drops, unsigned int count, const std::function<int(unsigned, int*)>& take);
    void setFlip(uint32_t control, bool on, bool frameSettings::*field, const char* failure);
};

} // namespace Camera

#endif // CAMERA_SENSORINTERFACE_H
