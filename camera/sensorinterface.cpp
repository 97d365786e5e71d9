/*
 * Drives one CMOS image sensor through a V4L2 device layer. It finds the sensor's I2C driver
 * entries under sysfs, sets the pipeline formats and stream, applies exposure, gains, flips and
 * black level, and captures single frames or bursts. All state sits in one process-wide csi_sensor
 * reached through sensor(), so every SensorInterface object shares it. Device calls go through
 * dev(), which is the layer given to setDeviceLayer or else the V4l2Dev singleton. init() sets
 * inited after the controls and ready after the full set-up; capture needs ready, and setters
 * store what they applied in the frame record, which applySettings() replays after each
 * reconfiguration. Device failures become std::runtime_error through checkRetVal() and throwErr(),
 * which log first.
 */
#include "camera/sensorinterface.h"

#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <stdexcept>

#include <QFileInfo>
#include <QString>

#include <boost/log/trivial.hpp>

#include "camera/v4l2dev.h"
#include "common/systempath.h"

namespace Camera {

// Frees the malloc'd pixel bytes, then the record that capture() allocates with new. A null record
// only reaches delete of nullptr.
void PixelDataDeleter::operator()(pixelData_t* pixels) const
{
    if (pixels)
        std::free(pixels->data);
    delete pixels;
}

namespace {

const char driversFolder[] = "/sys/bus/i2c/drivers";
const char* const compatibleDrivers[] = {"mt9p031", "mt9p006"};
// Serves both as the default pixelClockMHz and as the dividend of the clock factor f in
// syncExposureTime, so with the default clock f is 1.
const unsigned pixelClockFactor = 54;
// Timeout in seconds passed to devCapture and devCaptureEach.
const unsigned frameTimeoutSeconds = 3;
// Largest difference, in microseconds, between a requested and an applied exposure that
// setExposureTime accepts.
const unsigned exposureToleranceUs = 10;
const unsigned minExposureUs = 32;
const unsigned maxExposureUs = 10000000;
// Upper clamp on the shutter width written in syncExposureTime.
const uint32_t maxShutterWidth = 0xFFFFF;

enum Register : uint16_t {
    ChipVersion = 0x00,
    ColumnSize = 0x04,
    HorizontalBlank = 0x05,
    ShutterWidthUpper = 0x08,
    ShutterWidthLower = 0x09,
    ShutterDelay = 0x0C,
    Reset = 0x0D,
    RowAddressMode = 0x22,
    ColumnAddressMode = 0x23,
    Green1Gain = 0x2B,
    BlueGain = 0x2C,
    RedGain = 0x2D,
    Green2Gain = 0x2E,
    GlobalGain = 0x35,
    Green1Offset = 0x60,
    Green2Offset = 0x61,
    RedOffset = 0x63,
    BlueOffset = 0x64,
    TestPatternMode = 0xA0,
    TestPatternGreen = 0xA1,
    TestPatternRed = 0xA2,
    TestPatternBlue = 0xA3,
    TestPatternBarWidth = 0xA4,
};

enum Control : uint32_t {
    ExposureControl = 0x00980911,
    HFlipControl = 0x00980914,
    VFlipControl = 0x00980915,
    TestPatternControl = 0x009F0903,
    BlcAutoControl = 0x00981902,
    BlcTargetControl = 0x00981903,
    BlcAnalogOffsetControl = 0x00981904,
    BlcDigitalOffsetControl = 0x00981905,
};

// Operations of syncSensorReg. Read fills reg.value and Write writes it. And, Or and Xor combine
// reg.value with the register's current value without writing anything back.
enum Op : unsigned { Read = 0, Write = 1, And = 2, Or = 3, Xor = 4 };

// The process-wide sensor record.
struct csi_sensor {
    // The defaults describe the first compatible driver. replaceSensor() brings every field back
    // to these values, frame settings included.
    std::string sensorId = compatibleDrivers[0];
    sensorType type = 1;
    uint16_t pixelClockMHz = pixelClockFactor;
    uint32_t i2cBus = 0;
    uint32_t i2cAddress = 0x48;
    uint32_t dropFrameCount = 3;
    // inited is set once the controls are initialised and ready only after the full set-up.
    // streamConfigured tells setupSubdevs whether it must close and reopen the stream.
    bool inited = false;
    bool ready = false;
    bool streamConfigured = false;
    uint16_t chipVersion = 0;
    frameSettings frame;
};

// Created on first use by sensor() and replaced by replaceSensor(). One record serves every
// SensorInterface object.
std::unique_ptr<csi_sensor> sensor_ptr;
// Null selects V4l2Dev::instance(); see dev().
V4l2Dev* deviceLayer = nullptr;

csi_sensor& sensor()
{
    if (!sensor_ptr)
        sensor_ptr = std::make_unique<csi_sensor>();
    return *sensor_ptr;
}

void replaceSensor(const std::string& id)
{
    sensor_ptr.reset();
    sensor_ptr = std::make_unique<csi_sensor>();
    sensor_ptr->sensorId = id;
}

V4l2Dev& dev()
{
    return deviceLayer ? *deviceLayer : V4l2Dev::instance();
}

template <typename... Parts>
std::string text(const Parts&... parts)
{
    // Streams every argument into one string with a fold expression, e.g. text("w:", 640) gives
    // "w:640".
    std::ostringstream stream;
    (stream << ... << parts);
    return stream.str();
}

// Minimum horizontal blanking by row bin (rows) and column bin (columns).
const unsigned horizontalBlankMin[4][4] = {
    {450, 430, 0, 420},
    {796, 776, 0, 766},
    {0, 0, 0, 0},
    {1488, 1468, 0, 1458},
};

// The first "<hex digit>-<four hex digits>" in an identifier ("2-0048"), or "".
std::string busAddress(const std::string& id)
{
    // The cast to unsigned char is needed because std::isxdigit is undefined for negative char
    // values.
    const auto hex = [&](size_t i) { return std::isxdigit(static_cast<unsigned char>(id[i])) != 0; };
    // i + 6 <= size keeps all six inspected characters inside the string. For "mt9p031 2-0048" the
    // scan first matches at index 8 and returns "2-0048".
    for (size_t i = 0; i + 6 <= id.size(); ++i) {
        if (hex(i) && id[i + 1] == '-' && hex(i + 2) && hex(i + 3) && hex(i + 4) && hex(i + 5))
            return id.substr(i, 6);
    }
    return std::string();
}

uint16_t registerValue(uint16_t address)
{
    // Reads through syncSensorReg, so a failed read throws, and GlobalGain cannot be read this
    // way.
    camReg reg{address, 0};
    SensorInterface::syncSensorReg(reg, Read);
    return reg.value;
}

// The register value of a gain of 8 .. 1024.
uint16_t encodedGain(unsigned short gain)
{
    // Gains of 8..32 are stored as is. Gains of 33..64 are halved with 0x40 set, e.g. 40 gives 20
    // | 0x40 = 0x54. Above 64, the gain divided by 8, minus 8, goes to the upper byte with 0x60,
    // e.g. 128 gives (16 - 8) << 8 | 0x60 = 0x860.
    if (gain <= 32)
        return gain;
    if (gain <= 64)
        return static_cast<uint16_t>((gain >> 1) | 0x40);
    return static_cast<uint16_t>((((gain >> 3) - 8) << 8) | 0x60);
}

// Pairs a channel's gain register with the frameSettings member that records it, so setting and
// reading share one switch.
struct GainSlot {
    uint16_t address;
    uint16_t frameSettings::*field;
};

bool gainSlot(Channel channel, GainSlot* slot)
{
    switch (channel) {
    case global:
        *slot = {GlobalGain, &frameSettings::gainGlobal};
        return true;
    case red:
        *slot = {RedGain, &frameSettings::gainRed};
        return true;
    case green1:
        *slot = {Green1Gain, &frameSettings::gainGreen1};
        return true;
    case blue:
        *slot = {BlueGain, &frameSettings::gainBlue};
        return true;
    case green2:
        *slot = {Green2Gain, &frameSettings::gainGreen2};
        return true;
    }
    // An unknown channel lands here; setChannelGain then writes nothing and readChannelGain
    // returns 0.
    return false;
}

void setControl(uint32_t id, int32_t value, const char* failure)
{
    // Throws through checkRetVal, with failure as the message, when the control call returns
    // non-zero.
    SensorInterface::checkRetVal(dev().devSetControlCam(id, value), failure);
}

} // namespace

// Construction and set-up

SensorInterface::SensorInterface()
    : SensorInterface(compatibleDrivers[0])
{
}

SensorInterface::SensorInterface(const std::string& id)
{
    BOOST_LOG_TRIVIAL(trace) << "CSI [version] CSI:" << 1 << "\tArgs:" << 1 << "\t Specs:" << 1
                             << "\t CMOS CLK:" << pixelClockFactor;
    // Each construction discards the shared record, so flags and frame settings set through
    // another object return to their defaults. The device layer itself is not touched.
    replaceSensor(id);
}

SensorInterface::~SensorInterface()
{
    // Because the state is shared, destroying any object closes the stream and devices for all of
    // them.
    disconnect();
}

void SensorInterface::setDeviceLayer(V4l2Dev* layer)
{
    deviceLayer = layer;
}

int SensorInterface::init()
{
    const std::vector<std::string> found = scanSensors();
    if (found.empty()) {
        BOOST_LOG_TRIVIAL(error) << "CSI [init] no camera found";
        return NoSensorFound;
    }
    // Only the first entry found is used, e.g. "mt9p031 2-0048".
    return init(found.front());
}

int SensorInterface::init(const std::string& id)
{
    sensor().inited = false;
    sensor().ready = false;
    replaceSensor(id);
    BOOST_LOG_TRIVIAL(trace) << "CSI [init] init driver with ID:" << id;
    // checkCam throws on a bad identifier or a missing driver entry. That exception leaves init()
    // instead of becoming a return code.
    checkCam();

    csi_sensor& s = sensor();
    // A failed control set-up returns PipelineFailed with inited still false.
    if (dev().devInitCtls(s.sensorId.c_str()) != 0)
        return PipelineFailed;
    s.inited = true;
    BOOST_LOG_TRIVIAL(trace) << "CSI [init] chip version:" << s.chipVersion;

    // From here on, any std::exception maps to SetupFailed, leaving inited true and ready false.
    try {
        if (setupSubdevs(s.sensorId.c_str()) == 0)
            throwErr("CSI [config] frame size is not fit to pxl format");
        if (dev().devConfigStream(1) != 0)
            throwErr("CSI [config] failed to init steam");
        // Set before applySettings so that its setupSubdevs closes and reopens this stream around
        // the format change.
        s.streamConfigured = true;
        applySettings();
    } catch (const std::exception&) {
        return SetupFailed;
    }
    s.ready = true;
    BOOST_LOG_TRIVIAL(trace) << "CSI [init] Ready!";
    return InitOk;
}

std::vector<std::string> SensorInterface::scanSensors()
{
    std::vector<std::string> found;
    for (const char* name : compatibleDrivers) {
        BOOST_LOG_TRIVIAL(trace) << "CSI [search] search for " << name;
        const std::string path = std::string(driversFolder) + "/" + name;
        const QByteArray resolved = Kt7Util::SystemPath::resolve(QString::fromStdString(path)).toLocal8Bit();
        DIR* folder = opendir(resolved.constData());
        if (!folder) {
            BOOST_LOG_TRIVIAL(trace) << "CSI [search] search failed:" << path << " " << std::strerror(errno);
            continue;
        }
        // Only entries whose name holds a '-' are taken, which leaves out . and .. as well. Each
        // is reported as "<driver> <entry>".
        while (const dirent* entry = readdir(folder)) {
            if (!std::strchr(entry->d_name, '-'))
                continue;
            found.push_back(std::string(name) + " " + entry->d_name);
            BOOST_LOG_TRIVIAL(trace) << "CSI [search] found " << found.back();
        }
        closedir(folder);
    }
    BOOST_LOG_TRIVIAL(trace) << "CSI [search] search end";
    return found;
}

void SensorInterface::checkCam()
{
    csi_sensor& s = sensor();
    const std::string stamp = busAddress(s.sensorId);
    if (stamp.empty())
        throwErr("CSI [checkCam] nonvalid cammera ID");

    std::string path = std::string(driversFolder) + "/" + s.sensorId;
    // "mt9p031 2-0048" becomes "/sys/bus/i2c/drivers/mt9p031/2-0048". Every space is replaced, so
    // an identifier with more spaces gives more path levels.
    std::replace(path.begin(), path.end(), ' ', '/');
    if (!QFileInfo::exists(Kt7Util::SystemPath::resolve(QString::fromStdString(path))))
        throwErr("no camera found: " + path);

    unsigned bus = 0;
    unsigned address = 0;
    // Bus and address come from the six-character stamp, not from the whole identifier.
    checkRetVal(V4l2Dev::devParseDriverStamp(stamp.c_str(), &bus, &address),
                "CSI [check cam] connot parse the driver ID");
    s.i2cBus = bus;
    s.i2cAddress = address;
    BOOST_LOG_TRIVIAL(trace) << "CSI [check cam] " << "I2CBus:" << bus << "\tI2CAdress:" << address;
}

int SensorInterface::setupSubdevs(const char* entity)
{
    csi_sensor& s = sensor();
    // Formats are changed with the stream closed. The stream is reopened at the end only if it was
    // configured on entry.
    const bool wasStreaming = s.streamConfigured;
    if (wasStreaming) {
        dev().devCloseStream();
        s.streamConfigured = false;
    }
    const frameSettings& f = s.frame;
    const pixelFormatRow format = getPixelFormat(f.pixelFormat);
    // Both lookups throw on an index past their table, after the stream has already been closed
    // above.
    const videoStdRow standard = getVideoSTD(f.videoStd);
    BOOST_LOG_TRIVIAL(trace) << "CSI [setup] res_x:" << f.width << "\tres_y:" << f.height << "\ttop_pxl:" << f.cropTop
                             << "\tleft_pxl:" << f.cropLeft << "\tmfmt_code:" << format.mbusCode
                             << "\tvideo_std:" << standard.name << "\tfmt:" << format.name;

    int left = f.cropLeft;
    int top = f.cropTop;
    unsigned width = f.width;
    unsigned height = f.height;
    // width and height are in/out: sizes the crop call adjusts are the ones passed to the sensor
    // format and then to the IPU format.
    if (f.cropEnabled)
        checkRetVal(dev().devSelectCropCam(0, &left, &top, &width, &height), "CSI [setupdev] select crop failed");
    checkRetVal(dev().devSetCamFormat(0, &width, &height, format.mbusCode),
                "CSI [setupdev] CAM set pixel format failed");
    checkRetVal(dev().devSetFormatIpuCSI(entity, f.cropLeft, f.cropTop, width, height, format.name),
                "CSI [setupdev] IPU  set format failed");
    if (f.videoStdEnabled)
        checkRetVal(dev().devSetStd(standard.mask), "CSI [setupdev] IPU set video STD failed!");
    if (wasStreaming) {
        // A stream that does not come back is an error, not a configured stream.
        checkRetVal(dev().devConfigStream(1), "CSI [config] failed to init steam");
        s.streamConfigured = true;
    }
    return 1;
}

int SensorInterface::applySettings()
{
    csi_sensor& s = sensor();
    s.chipVersion = registerValue(ChipVersion);
    BOOST_LOG_TRIVIAL(trace) << "CSI [config] CMOS chip driver:" << s.sensorId << "\tvChip ersion:" << s.chipVersion;
    // Reconfigures the pipeline first, then replays exposure, gains, flips and black level from a
    // copy of the record.
    if (setupSubdevs(s.sensorId.c_str()) == 0)
        throwErr("CSI [config] frame size is not fit to pxl format");
    // Copies: each setter below stores into the record what it applied.
    const frameSettings f = s.frame;
    setExposureTime(f.exposureUs);
    // Type 1 gets the global gain only; any other type gets the four colour gains.
    if (s.type == 1) {
        setChannelGain(f.gainGlobal, global);
    } else {
        setChannelGain(f.gainBlue, blue);
        setChannelGain(f.gainRed, red);
        setChannelGain(f.gainGreen1, green1);
        setChannelGain(f.gainGreen2, green2);
    }
    setHFlip(f.hFlip);
    setVFlip(f.vFlip);
    if (f.autoBlc)
        setAutoBLC(f.blcTarget);
    else
        setManualBLC(f.blcManualOffset);
    // Frames are dropped once, after all changes. The flip and BLC setters skip their own drops
    // while ready is false, as it is during init.
    dropFrames(s.dropFrameCount);
    return 1;
}

int SensorInterface::configFrameSettings(const frameSettings& settings)
{
    if (!sensor().inited)
        init();
    // The previous settings are kept so a failed apply can be undone. If the restoring apply
    // throws as well, that exception leaves instead of the first.
    const frameSettings kept = sensor().frame;
    sensor().frame = settings;
    try {
        applySettings();
    } catch (...) {
        sensor().frame = kept;
        applySettings();
        throw;
    }
    return 1;
}

int SensorInterface::tryFrameCrops(frameSettings& settings)
{
    csi_sensor& s = sensor();
    const frameSettings kept = s.frame;
    // Only the pipeline formats are tried here, not the whole apply. settings is read but never
    // written back.
    s.frame = settings;
    int result = 1;
    try {
        BOOST_LOG_TRIVIAL(trace) << "CSI [try_configs] testing";
        if (setupSubdevs(s.sensorId.c_str()) == 0)
            throw std::runtime_error("CSI [try_configs] pixel format does not support width and height. Pixel "
                                     "width and hight are changed");
        BOOST_LOG_TRIVIAL(trace) << "CSI [try_configs] setting accepted";
    } catch (const std::runtime_error& error) {
        BOOST_LOG_TRIVIAL(trace) << "CSI [try_configs] failed: " << error.what();
        s.frame = kept;
        BOOST_LOG_TRIVIAL(trace) << "CSI [try_configs] reverse changes";
        setupSubdevs(s.sensorId.c_str());
        result = 0;
    }
    // Frames are dropped even after a rejected setting, once the old formats are restored.
    dropFrames(s.dropFrameCount);
    return result;
}

void SensorInterface::disconnect()
{
    csi_sensor& s = sensor();
    // Also after a set-up that failed half-way: a stream left mapped would
    // refuse every later one.
    dev().devCloseStream();
    s.ready = false;
    s.streamConfigured = false;
    // The stream is closed before the devices that carry it are deleted.
    dev().devDelete();
    dev().devDeleteCam();
    dev().devDeleteIpu();
    s.inited = false;
    BOOST_LOG_TRIVIAL(trace) << "CSI [disconnect] sucess";
}

void SensorInterface::setSensorTyp(sensorType type)
{
    sensor().type = type;
}

// Capture

Frame SensorInterface::capture()
{
    csi_sensor& s = sensor();
    if (!s.ready)
        throwErr("CSI [capture] camera is not inited!");
    BOOST_LOG_TRIVIAL(trace) << "CSI [capture] init capture";
    Frame frame;
    // The deleter pairs with this new. If the capture fails, the exception releases the record and
    // any bytes already assigned to it.
    frame.pixels.reset(new pixelData_t{nullptr, 0, 0});
    if (const int code = dev().devCaptureStream(frame.pixels.get()))
        throwErr(std::string("CSI [capture]  failed to capture \t error code:") + std::strerror(code));
    // pixelCount comes from the configured size, e.g. 640 x 480 gives 307200, independent of the
    // byte length the driver filled.
    frame.pixels->pixelCount = static_cast<size_t>(s.frame.width) * s.frame.height;
    frame.stamp = generateStamp();
    BOOST_LOG_TRIVIAL(trace) << "CSI [capture] " << " size:" << frame.pixels->length << "\t stamp: " << frame.stamp;
    return frame;
}

Frame SensorInterface::capture(const frameSettings& settings)
{
    configFrameSettings(settings);
    return capture();
}

unsigned SensorInterface::burst(unsigned int drops, unsigned int count,
                                const std::function<int(unsigned, int*)>& take)
{
    csi_sensor& s = sensor();
    if (!s.ready)
        throwErr("CSI [capture]  camera device is nopt inited yet!");
    BOOST_LOG_TRIVIAL(trace) << "CSI [capture] drops:" << drops << "\tcaptures:" << count;
    int captured = 0;
    // The requested drops are capped by dropFrameCount: asking for 10 with the default 3 drops 3,
    // while asking for 1 drops 1. count reaches the device only through take.
    checkRetVal(take(std::min(drops, s.dropFrameCount), &captured), "capture error");
    BOOST_LOG_TRIVIAL(trace) << "CSI [capture] captured:" << captured;
    return static_cast<unsigned>(captured);
}

unsigned SensorInterface::capture(pixelData_t** out, unsigned int drops, unsigned int count)
{
    const unsigned captured = burst(drops, count, [&](unsigned dropped, int* taken) {
        return dev().devCapture(count, dropped, frameTimeoutSeconds, out, taken);
    });
    const csi_sensor& s = sensor();
    // pixelCount is filled only for the records reported captured, and only when the array exists.
    for (unsigned i = 0; out && *out && i < captured; ++i)
        (*out)[i].pixelCount = static_cast<size_t>(s.frame.width) * s.frame.height;
    return captured;
}

unsigned SensorInterface::capture(pixelData_t** out, unsigned int count)
{
    // Uses the configured drop count, which burst() cannot lower further.
    return capture(out, sensor().dropFrameCount, count);
}

unsigned SensorInterface::capture(const V4l2Dev::FrameReader& read, unsigned int count)
{
    return burst(sensor().dropFrameCount, count, [&](unsigned dropped, int* taken) {
        return dev().devCaptureEach(count, dropped, frameTimeoutSeconds, read, taken);
    });
}

void SensorInterface::dropFrames(unsigned int n)
{
    // Needs inited, not ready, so dropping works during init's apply before ready is set.
    if (!sensor().inited)
        throwErr("CSI [drop] device is not inited");
    if (n == 0)
        return;
    checkRetVal(dev().devDropFrames(n), "CSI [drop frames] connot drope frames ");
}

// Exposure

void SensorInterface::setExposureTime(unsigned int us)
{
    if (!sensor().inited)
        init();
    // Requests outside 32 us to 10 s throw std::invalid_argument before the sensor is touched.
    if (us < minExposureUs || us > maxExposureUs)
        throw std::invalid_argument("Exposure time out o range");
    csi_sensor& s = sensor();
    const uint32_t before = s.frame.exposureUs;
    unsigned request = us;
    // Writes the request, then reads the time back from the registers. request keeps the clamped
    // value the set pass used.
    syncExposureTime(request, true);
    unsigned applied = request;
    syncExposureTime(applied, false);
    BOOST_LOG_TRIVIAL(trace) << "CSI [set_exp] set val: " << request << " ns" << "\tapplied val: " << applied << " ns";
    const unsigned difference = applied > request ? applied - request : request - applied;
    // For example, a request of 1000 us applied as 1005 passes, while 1011 fails.
    if (difference > exposureToleranceUs) {
        // The record keeps what was in force before; the sensor keeps the new width.
        s.frame.exposureUs = before;
        throwErr(text("CSI [set_exp] Tolorance is violated val: ", request, " ns", "\tapplied val: ", applied, " ns",
                      "\tTolorance:", exposureToleranceUs, " ns"));
    }
    s.frame.exposureUs = applied;
    dropFrames(s.dropFrameCount);
}

unsigned SensorInterface::getExposureTime()
{
    // The input is clamped, then replaced by the time computed from the registers, which is also
    // stored in the record.
    unsigned us = sensor().frame.exposureUs;
    syncExposureTime(us, false);
    return us;
}

void SensorInterface::syncExposureTime(unsigned int& us, bool set)
{
    // Converts between microseconds and sensor rows. The read pass turns the current shutter width
    // into a time. The set pass inverts that, writes the width, and trims the remainder with the
    // shutter delay.
    csi_sensor& s = sensor();
    us = std::min(std::max(us, minExposureUs), maxExposureUs);

    // The shutter width spans two 16-bit registers, upper word first; zero is taken as one row.
    uint32_t shutterWidth = (uint32_t(registerValue(ShutterWidthUpper)) << 16) | registerValue(ShutterWidthLower);
    if (shutterWidth == 0)
        shutterWidth = 1;
    const uint16_t rowMode = registerValue(RowAddressMode);
    const uint16_t columnMode = registerValue(ColumnAddressMode);
    // Bits 4-5 of the address mode registers give bin values 0..3, which always index
    // horizontalBlankMin. Bits 0-2 of the column mode give the skip.
    const uint32_t rowBin = (rowMode >> 4) & 3;
    const uint32_t columnBin = (columnMode >> 4) & 3;
    const uint32_t columnSkip = columnMode & 7;
    const uint32_t blank = uint32_t(registerValue(HorizontalBlank)) + 1;
    // For example, a column size register of 1279 with skip 1 gives (1279 + 1) / 2 = 640.
    const uint32_t windowWidth = (uint32_t(registerValue(ColumnSize)) + 1) / (columnSkip + 1);
    const uint32_t shutterDelay = uint32_t(registerValue(ShutterDelay)) + 1;
    // Integer division: a 54 MHz clock gives f = 1, and 27 MHz gives f = 2.
    const uint32_t f = pixelClockFactor / s.pixelClockMHz;

    uint32_t delayMax = shutterWidth <= 2 ? 1232 : 1504;
    const uint32_t blankMin = horizontalBlankMin[rowBin][columnBin];
    const uint32_t pixelDelay =
        std::max(((windowWidth / 2) & 0x7FFF) + std::max(blank, blankMin), 346 * (rowBin + 1) + 140);
    const uint32_t rowTime = pixelDelay * 2 * f;
    const uint32_t overhead = std::min(shutterDelay, delayMax) + 208 * (rowBin + 1) + 4;
    const uint32_t valueUs = ((shutterWidth * rowTime - overhead * 2 * f) / 2) / 27;
    BOOST_LOG_TRIVIAL(trace) << "CSI [sync_exp] " << "PXL_CK_Mhz:" << s.pixelClockMHz
                             << "\tFactor_CK:" << pixelClockFactor << "\tSDmax:" << delayMax << "\trow_bin:" << rowBin
                             << "\tcol_bin:" << columnBin << "\tcol_skip:" << columnSkip << "\tH_Balnking:" << blank
                             << "\tWindow_width:" << windowWidth << "\tShuter_width:" << shutterWidth
                             << "\tShutter_dly:" << shutterDelay << "\tShutter_overhead:" << overhead
                             << "\tt_pxl_dly:" << pixelDelay << "\tt_row_us:" << rowTime
                             << "\t => value_us:" << valueUs;
    // Read pass: report and store the computed time, writing nothing.
    if (!set) {
        us = valueUs;
        s.frame.exposureUs = valueUs;
        return;
    }

    const uint32_t rowOverhead = 208 * (rowBin + 1);
    const uint32_t overheadSet = rowOverhead + 5;
    // Truncating division keeps the width's time at or below the request. Example with f = 1,
    // rowBin 0 (overheadSet 213), rowTime 2000 and 1000 us: width = 2 * (27000 + 213) / 2000 = 27,
    // and the exposure below is (27 * 2000 - 426) / 2 / 27 = 992.
    uint32_t width = (2 * (27 * us + overheadSet * f)) / rowTime;
    if (width <= 1) {
        width = 1;
        delayMax = 1232;
    } else if (width > maxShutterWidth) {
        width = maxShutterWidth;
    } else if (width == 2) {
        delayMax = 1232;
    }
    const uint32_t exposure = ((width * rowTime - 2 * overheadSet * f) / 2) / 27;
    BOOST_LOG_TRIVIAL(trace) << "CSI [set_exp] apply: shutterWidth:" << width << "\tSDmax:" << delayMax
                             << "\tso_p:" << overheadSet << "\t => exp_time_us:" << exposure;
    // The coarse width is written before the delay changes, and written again, possibly one row
    // longer, at the end.
    checkRetVal(dev().devSetControlCam(ExposureControl, static_cast<int32_t>(width)), "connot set exposure ctl");

    // Continuing the example, 1000 - 992 = 8 exceeds f / 27 = 0, so one more row is used. delay =
    // (56000 - 54000) / 2 - 208 - 4 = 788, and (56000 - 2 * (788 + 208 + 4)) / 2 / 27 = 1000 us
    // exactly.
    if (us - exposure > f / 27) {
        const uint32_t finer = width + 1;
        const uint32_t finerDelayMax = finer == 2 ? 1232 : 1504;
        const uint32_t delay =
            std::min<uint32_t>((f * ((finer * rowTime - 54 * us) / 2) - rowOverhead - 4) & 0xFFFF, finerDelayMax);
        const uint32_t finerExposure = ((finer * rowTime - 2 * f * (delay + rowOverhead + 4)) / 2) / 27;
        BOOST_LOG_TRIVIAL(trace) << "CSI [set_exp] apply fine tuning results: shutterWidth:" << finer
                                 << "\tshutter_delay:" << delay << "\tSDmax:" << finerDelayMax
                                 << "\tshutter_width:" << finer << "\t => exp_time_us:" << finerExposure
                                 << "\terror:" << static_cast<int64_t>(finerExposure) - us;
        camReg reg{ShutterDelay, static_cast<uint16_t>(delay)};
        syncSensorReg(reg, Write);
        width = finer;
    } else if (shutterDelay != 1) {
        // The time above holds for the shortest delay only; a delay left by
        // an earlier fine tuning would lengthen it.
        camReg reg{ShutterDelay, 0};
        syncSensorReg(reg, Write);
    }
    checkRetVal(dev().devSetControlCam(ExposureControl, static_cast<int32_t>(width)), "connot set exposure ctl");
}

// Gains

void SensorInterface::setChannelGain(unsigned short gain, Channel channel)
{
    // Gains outside 8..1024 throw std::invalid_argument; an unknown channel returns without
    // writing.
    if (gain < 8 || gain > 1024)
        throw std::invalid_argument("CSI [set_gain] Gain value is out of range");
    BOOST_LOG_TRIVIAL(trace) << "CSI [set_gain] channel:" << channel << "\tval:" << gain;
    GainSlot slot;
    if (!gainSlot(channel, &slot))
        return;
    camReg reg{slot.address, encodedGain(gain)};
    syncSensorReg(reg, Write);
    // The record keeps the encoded register value, e.g. 0x54 for a gain of 40, not the gain passed
    // in.
    sensor().frame.*slot.field = reg.value;
}

unsigned short SensorInterface::readChannelGain(Channel channel)
{
    GainSlot slot;
    if (!gainSlot(channel, &slot))
        return 0;
    // The global gain cannot be read; the red gain stands for it.
    camReg reg{channel == global ? uint16_t(RedGain) : slot.address, 0};
    syncSensorReg(reg, Read);
    // As in setChannelGain, the record gets the raw register value; for global it is the red
    // gain's value.
    sensor().frame.*slot.field = reg.value;
    return reg.value;
}

// Black level, flips, test pattern, reset

void SensorInterface::setAutoBLC(unsigned short target)
{
    setControl(BlcAutoControl, 1, "CSI [BLC] connot enable AutoBLC");
    setControl(BlcTargetControl, target, "CSI [BLC] connot set Target to AutoBLC");
    csi_sensor& s = sensor();
    s.frame.blcTarget = target;
    s.frame.autoBlc = true;
    // Drops only once ready, so applySettings during init leaves the drop to its own end.
    if (s.ready)
        dropFrames(s.dropFrameCount);
    BOOST_LOG_TRIVIAL(trace) << "CSI [BLC] Auto BLC enabled with target:" << target;
}

void SensorInterface::setManualBLC(unsigned short offset)
{
    // The one-argument form always writes an analog offset of 32 and records only the digital
    // offset.
    setManualBLC(32, offset);
    csi_sensor& s = sensor();
    s.frame.blcManualOffset = offset;
    s.frame.autoBlc = false;
    if (s.ready)
        dropFrames(s.dropFrameCount);
}

void SensorInterface::setManualBLC(unsigned short analog, unsigned short digital)
{
    setControl(BlcAnalogOffsetControl, analog, "CSI [setManBLC] connot set analog offset");
    setControl(BlcDigitalOffsetControl, digital, "CSI [setManBLC] connot set digital offset");
    BOOST_LOG_TRIVIAL(trace) << "CSI [BLC] manual BLC Analuge offset:" << analog
                             << "CSI [BLC] manual BLC Digital offset:" << digital;
}

void SensorInterface::getOffsetsBLC(colorRegs& regs)
{
    // Fills regs.regs[0..3] in this order, so the structure needs at least four entries. Each read
    // throws on failure.
    const uint16_t addresses[] = {Green1Offset, Green2Offset, RedOffset, BlueOffset};
    for (int i = 0; i < 4; ++i) {
        regs.regs[i].address = addresses[i];
        syncSensorReg(regs.regs[i], Read);
    }
}

void SensorInterface::setHFlip(bool on)
{
    setFlip(HFlipControl, on, &frameSettings::hFlip, "CSI [setHFlip] connot set horizontal flip");
    BOOST_LOG_TRIVIAL(trace) << "CSI [hflip] set val:" << on;
}

void SensorInterface::setVFlip(bool on)
{
    setFlip(VFlipControl, on, &frameSettings::vFlip, "CSI [setVFlip] connot set aVFlip");
    BOOST_LOG_TRIVIAL(trace) << "CSI [set_vflip] val:" << on;
}

void SensorInterface::setFlip(uint32_t control, bool on, bool frameSettings::*field, const char* failure)
{
    // Both flips share this path through a member pointer, so the control write, the record update
    // and the drop stay in one order.
    setControl(control, on, failure);
    csi_sensor& s = sensor();
    s.frame.*field = on;
    if (s.ready)
        dropFrames(s.dropFrameCount);
}

void SensorInterface::setTestPattern(testPattersModes mode, const testPatternLevels& levels)
{
    // The pattern control is enabled before the mode and levels are written. Each write reads the
    // register first; see syncSensorReg.
    setControl(TestPatternControl, 1, "CSI [setTPattern] connot Enable Test Pattern offset");
    const camReg writes[] = {
        {TestPatternMode, mode},
        {TestPatternBlue, levels.blue},
        {TestPatternRed, levels.red},
        {TestPatternGreen, levels.green},
        {TestPatternBarWidth, levels.monochromeBarWidth},
    };
    for (camReg reg : writes)
        syncSensorReg(reg, Write);
    dropFrames(sensor().dropFrameCount);
    BOOST_LOG_TRIVIAL(trace) << "CSI [testpattern] set to mode:" << mode << "\tlevels value"
                             << "\tmonochromeBarWidth: " << levels.monochromeBarWidth << "\tgreen: " << levels.green
                             << "\tred" << levels.red << "\tblue" << levels.blue;
}

void SensorInterface::disableTestPattern()
{
    setControl(TestPatternControl, 0, "CSI [disableTPattern] connot Enable Test Pattern offset");
    // A full applySettings follows, replaying the recorded settings once the pattern control is
    // off.
    applySettings();
    BOOST_LOG_TRIVIAL(trace) << "CSI [testpattern] disabled, returned to normal mode";
}

void SensorInterface::resetSensor()
{
    try {
        // Assert, then release. writeSensorRegister reads each value back and throws on a
        // mismatch, and the message is re-thrown with a prefix.
        writeSensorRegister(camReg{Reset, 1});
        writeSensorRegister(camReg{Reset, 0});
    } catch (const std::exception& error) {
        throw std::runtime_error(std::string("sensor frame reset") + error.what());
    }
}

void SensorInterface::setReset(bool on)
{
    try {
        camReg reg{Reset, on};
        syncSensorReg(reg, Write);
        // After release the chip version is read, which throws if the register read fails; the
        // value is not kept.
        if (!on)
            readChipVersion();
    } catch (const std::exception& error) {
        throwErr(std::string("CSI [RST] ") + error.what());
    }
}

// Register access

void SensorInterface::syncSensorReg(camReg& reg, unsigned int op)
{
    const uint32_t address = sensor().i2cAddress;
    // GlobalGain is handled without a read: Read throws, Write writes directly, And gives 0, and
    // Or and Xor leave reg.value unchanged.
    if (reg.address == GlobalGain) {
        switch (op) {
        case Read:
            throw std::invalid_argument("CSI [SyncReg] Global Gain is write Only");
        case Write:
            checkRetVal(dev().devSetCamReg(address, reg.address, reg.value), "CSI [SyncReg] reg write error");
            return;
        case And:
            reg.value = 0;
            return;
        case Or:
        case Xor:
            return;
        default:
            throw std::invalid_argument("CSI [SyncReg] not valid op on cam_reg");
        }
    }
    uint64_t current = 0;
    // Every other operation, Write included, reads the register first, so a failed read stops a
    // write. For example, And with 0x00F0 on a register holding 0x1234 yields 0x0030.
    checkRetVal(dev().devGetCamReg(address, reg.address, &current), "CSI [SyncReg] register read error ");
    // Only the low 16 bits of the 64-bit result are used.
    const uint16_t value = static_cast<uint16_t>(current);
    switch (op) {
    case Read:
        reg.value = value;
        return;
    case Write:
        checkRetVal(dev().devSetCamReg(address, reg.address, reg.value), "CSI [SyncReg] reg write error");
        return;
    case And:
        reg.value &= value;
        return;
    case Or:
        reg.value |= value;
        return;
    case Xor:
        reg.value ^= value;
        return;
    default:
        throw std::invalid_argument("CSI [SyncReg] not valid op on cam_reg");
    }
}

void SensorInterface::readSensorRegister(camReg& reg)
{
    syncSensorReg(reg, Read);
    BOOST_LOG_TRIVIAL(trace) << "CSI [readReg] Reg addr:" << reg.address << "\tset: " << reg.value;
}

void SensorInterface::writeSensorRegister(const camReg& reg)
{
    camReg written = reg;
    syncSensorReg(written, Write);
    camReg readBack = reg;
    // The value is confirmed by reading the register back and comparing all 16 bits.
    syncSensorReg(readBack, Read);
    if (readBack.value != reg.value)
        throwErr(text("CSI [WriteReg] Failed Reg addr:", reg.address, "\tset: ", reg.value, "\tRead:", readBack.value));
    BOOST_LOG_TRIVIAL(trace) << "CSI [writeReg] Reg addr:" << reg.address << "\tset: " << reg.value
                             << "\tRead:" << readBack.value;
}

uint16_t SensorInterface::readChipVersion()
{
    return registerValue(ChipVersion);
}

// Tables and stamp

pixelFormatRow SensorInterface::getPixelFormat(pixelFormat index)
{
    const size_t last = pixelFormatRowCount() - 1;
    // The index is checked against the table size before the lookup. An out-of-range index throws
    // through throwErr, naming the last allowed index.
    if (index > last)
        throwErr(text("CSI [V4L2PixelFormat] : invalied index format: ", index, "\t max. allowed is: ", last));
    pixelFormatRow row;
    V4L2PixelFormat(&row, index);
    return row;
}

videoStdRow SensorInterface::getVideoSTD(videoSTD index)
{
    const size_t last = videoStdRowCount() - 1;
    if (index > last)
        throwErr(text("CSI [V4L2PixelFormat] : invalied index format: ", index, "\t max. allowed is: ", last));
    videoStdRow row;
    V4L2VideoSTD(&row, index);
    return row;
}

std::string SensorInterface::generateStamp()
{
    const frameSettings& f = sensor().frame;
    const pixelFormatRow format = getPixelFormat(f.pixelFormat);
    // Built from the record, which holds what the setters applied. For example, crop offset (0,0)
    // on a 640-wide, 480-high window gives "_Crop(_ofst(0,0)_win(480X640))". The identifier part
    // is fixed.
    return text("_Crop(", "_ofst(", f.cropLeft, ",", f.cropTop, ")", "_win(", f.height, "X", f.width, ")", ")",
                "_exp(", f.exposureUs, ")", "_BWG(", f.gainGlobal, ")", "_ColG(", f.gainRed, ",", f.gainGreen1, ",",
                f.gainGreen2, ",", f.gainBlue, ",", ")", "_Flip(", int(f.hFlip), ",", int(f.vFlip), ")", "_BLC(",
                int(f.autoBlc), ",", f.autoBlc ? f.blcTarget : f.blcManualOffset, ")", "_pfmt(", f.pixelFormat, ")",
                "_ID(MT9P031)", "_pfmts(", format.name, ")");
}

frameSettings SensorInterface::settings()
{
    // Returns a copy; changes to it take effect only when passed to configFrameSettings.
    return sensor().frame;
}

bool SensorInterface::isInited()
{
    return sensor().inited;
}

bool SensorInterface::isReady()
{
    return sensor().ready;
}

// Errors

void SensorInterface::checkRetVal(int code, const std::string& message)
{
    // Zero is success; any other code is treated as an errno for std::strerror.
    if (code == 0)
        return;
    throwErr(message + "\t" + std::strerror(code));
}

void SensorInterface::throwErr(const std::string& message)
{
    // Every failure raised here is logged at error level before the std::runtime_error leaves.
    BOOST_LOG_TRIVIAL(error) << message;
    throw std::runtime_error(message);
}

} // namespace Camera
