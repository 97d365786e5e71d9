/*
 * Simulates an MT9P031 sensor's register file and driver controls for a SimulatedVideoDevice. The
 * constructor loads power-on register values. attach() makes this object the device's register
 * map, sends control writes aimed at the sensor entity to setControl(), and installs drawFrame()
 * as the frame drawer. setControl() and write() change the same registers that exposureUs(),
 * gain(), shutterWidth() and blackLevel() decode, so ioctls sent to the device can be checked
 * against the sensor's resulting state. frame() yields zeroed frames, and drawFrame() copies
 * whatever frame() returns, so overriding frame() changes what capture delivers.
 */
#include "simulation/simulatedmt9p031.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "simulation/simulatedvideodevice.h"

namespace Simulation {

namespace {

// Register addresses are unsigned 64-bit, so they compare directly with the reg arguments and fit
// the uint64_t initializer lists below.
enum : uint64_t {
    ChipVersionReg = 0x00,
    ColumnSize = 0x04,
    HorizontalBlank = 0x05,
    ShutterWidthUpper = 0x08,
    ShutterWidthLower = 0x09,
    ShutterDelay = 0x0C,
    ReadMode2 = 0x20,
    RowAddressMode = 0x22,
    ColumnAddressMode = 0x23,
    Green1Gain = 0x2B,
    BlueGain = 0x2C,
    RedGain = 0x2D,
    Green2Gain = 0x2E,
    GlobalGain = 0x35,
    RowBlackTarget = 0x49,
    RowBlackDefaultOffset = 0x4B,
    Green1Offset = 0x60,
    Green2Offset = 0x61,
    RedOffset = 0x63,
    BlueOffset = 0x64,
    TestPatternControlReg = 0xA0,
};

// Bits of ReadMode2: row black-level correction, then column and row mirroring, which the flip
// controls set and clear.
const uint16_t readMode2RowBlc = 1 << 6;
const uint16_t readMode2MirrorColumn = 1 << 14;
const uint16_t readMode2MirrorRow = 1 << 15;

// exposureUs() divides pixel-clock counts by this value to get microseconds.
const double pixelClockMHz = 54.0;

} // namespace

SimulatedMt9p031::SimulatedMt9p031()
{
    // Power-on values of the sensor.
    setValue(ChipVersionReg, chipVersion);
    // The column size is stored minus one, because exposureUs() adds one back: 2591 means 2592
    // columns.
    setValue(ColumnSize, 2591);
    setValue(0x03, 1943);
    setValue(HorizontalBlank, 0);
    setValue(ShutterWidthUpper, 0);
    setValue(ShutterWidthLower, 0x0797);
    setValue(ShutterDelay, 0);
    // 0x0040 is readMode2RowBlc, so after power-on blackLevel() reports the target register, 0xA8.
    setValue(ReadMode2, 0x0040);
    for (uint64_t reg : {Green1Gain, BlueGain, RedGain, Green2Gain})
        setValue(reg, 8);
    setValue(RowBlackTarget, 0xA8);
    setValue(RowBlackDefaultOffset, 0x28);
    for (uint64_t reg : {Green1Offset, Green2Offset, RedOffset, BlueOffset})
        setValue(reg, 0x20);
}

void SimulatedMt9p031::attach(SimulatedVideoDevice& device)
{
    device.setRegisterMap(this);
    const QString sensor = QString::fromLatin1(SimulatedVideoDevice::sensorEntity);
    // For any other entity the sink returns 0, so the device accepts and stores those controls
    // unchanged.
    device.setControlSink([this, sensor](const QString& entity, uint32_t id, int64_t value) {
        return entity == sensor ? setControl(id, value) : 0;
    });
    device.setFrameDrawer([this](const v4l2_pix_format& format, unsigned sequence, unsigned char* into,
                                 size_t size) { return drawFrame(format, sequence, into, size); });
}

int SimulatedMt9p031::read(uint32_t match, uint64_t reg, uint64_t* value)
{
    // A wrong chip address gives ENXIO, and the device passes it to the caller through errno.
    if (match != address)
        return ENXIO;
    // The global gain is write-only on the chip.
    if (reg == GlobalGain || reg > 0xFF)
        return EINVAL;
    *value = this->value(reg);
    return 0;
}

int SimulatedMt9p031::write(uint32_t match, uint64_t reg, uint64_t value)
{
    if (match != address)
        return ENXIO;
    // Addresses above 0xFF are refused, and the chip version is read-only.
    if (reg > 0xFF || reg == ChipVersionReg)
        return EINVAL;
    // A global gain write is copied into all four colour gains, which gain() then decodes. The
    // global register is still stored, even though read() refuses it.
    if (reg == GlobalGain) {
        for (uint64_t colour : {Green1Gain, BlueGain, RedGain, Green2Gain})
            setValue(colour, value);
    }
    setValue(reg, value);
    return 0;
}

int SimulatedMt9p031::setControl(uint32_t id, int64_t value)
{
    // Read-modify-write, so the other bits of the register are kept.
    auto setBit = [this](uint64_t reg, uint16_t bit, bool on) {
        setValue(reg, on ? (this->value(reg) | bit) : (this->value(reg) & ~uint64_t(bit)));
    };
    switch (id) {
    case V4L2_CID_EXPOSURE:
        // The exposure is a 20-bit shutter width split over two registers: 0x12345 stores 0x1 in
        // the upper and 0x2345 in the lower.
        if (value < 1 || value > 0xFFFFF)
            return ERANGE;
        setValue(ShutterWidthUpper, static_cast<uint64_t>(value) >> 16);
        setValue(ShutterWidthLower, static_cast<uint64_t>(value) & 0xFFFF);
        return 0;
    case V4L2_CID_HFLIP:
        setBit(ReadMode2, readMode2MirrorColumn, value != 0);
        return 0;
    case V4L2_CID_VFLIP:
        setBit(ReadMode2, readMode2MirrorRow, value != 0);
        return 0;
    case V4L2_CID_TEST_PATTERN:
        setBit(TestPatternControlReg, 1, value != 0);
        return 0;
    case V4L2_CID_USER_BASE + 0x1002: // automatic black level
        setBit(ReadMode2, readMode2RowBlc, value != 0);
        return 0;
    case V4L2_CID_USER_BASE + 0x1003: // black level target
        if (value < 0 || value > 0xFFFF)
            return ERANGE;
        setValue(RowBlackTarget, static_cast<uint64_t>(value));
        return 0;
    case V4L2_CID_USER_BASE + 0x1004: // analog offset
        // A negative offset is stored as its two's-complement bit pattern in the 64-bit register.
        if (value < -255 || value > 255)
            return ERANGE;
        for (uint64_t reg : {Green1Offset, Green2Offset, RedOffset, BlueOffset})
            setValue(reg, static_cast<uint64_t>(value));
        return 0;
    case V4L2_CID_USER_BASE + 0x1005: // digital offset
        if (value < -2048 || value > 2047)
            return ERANGE;
        // blackLevel() narrows this register to int16_t, so a stored −5 reads back as −5.
        setValue(RowBlackDefaultOffset, static_cast<uint64_t>(value));
        return 0;
    default:
        return EINVAL;
    }
}

uint32_t SimulatedMt9p031::shutterWidth() const
{
    const uint32_t width = static_cast<uint32_t>((value(ShutterWidthUpper) << 16) | value(ShutterWidthLower));
    // A zero width is raised to 1, so exposureUs() never works from zero rows.
    return std::max<uint32_t>(width, 1);
}

double SimulatedMt9p031::exposureUs() const
{
    // Minimum horizontal blanking, indexed first by row binning and then by column binning. A zero
    // entry leaves the register value plus one in force.
    static const int blankMin[4][4] = {
        {450, 430, 0, 420}, {796, 776, 0, 766}, {0, 0, 0, 0}, {1488, 1468, 0, 1458}};
    const int rowBin = static_cast<int>((value(RowAddressMode) >> 4) & 3);
    const int columnBin = static_cast<int>((value(ColumnAddressMode) >> 4) & 3);
    const int columnSkip = static_cast<int>(value(ColumnAddressMode) & 7);
    // With power-on values (size 2591, skip 0) this is 2·ceil(2592/2) = 2592.
    const double width = 2.0 * std::ceil((value(ColumnSize) + 1.0) / (2.0 * (columnSkip + 1)));
    const double blank = std::max<double>(value(HorizontalBlank) + 1.0, blankMin[rowBin][columnBin]);
    // Row time in pixel clocks. With power-on values the blank is max(0 + 1, 450) = 450, so the
    // row takes max(1296 + 450, 486) = 1746.
    const double rowPixels = std::max(width / 2.0 + blank, 41.0 + 346.0 * (rowBin + 1) + 99.0);
    const uint32_t sw = shutterWidth();
    const double delayMax = sw < 3 ? 1232.0 : 1504.0;
    // With power-on values the width 1943 is at least 3, so the delay cap is 1504, and the
    // overhead is 208 + 98 + 1 − 94 = 213.
    const double overhead = 208.0 * (rowBin + 1) + 98.0 + std::min<double>(value(ShutterDelay) + 1.0, delayMax) - 94.0;
    // With power-on values this gives (1943·2·1746 − 426) / 54 ≈ 125639.4 µs.
    return (sw * 2.0 * rowPixels - 2.0 * overhead) / pixelClockMHz;
}

double SimulatedMt9p031::decodedGain(uint64_t value)
{
    // Bits 0–5 are the analog gain, bit 6 doubles it, and bits 8–14 add eighths of digital gain.
    // For example, 8 gives 8, and 0x148 gives 8·2·1.125 = 18.
    const double analog = static_cast<double>(value & 0x3F) * ((value & 0x40) ? 2.0 : 1.0);
    const double digital = 1.0 + static_cast<double>((value >> 8) & 0x7F) / 8.0;
    return analog * digital;
}

double SimulatedMt9p031::gain(Channel channel) const
{
    // Indexed by the Channel enum, so the order must stay Red, Green1, Green2, Blue.
    static const uint64_t registers[] = {RedGain, Green1Gain, Green2Gain, BlueGain};
    return decodedGain(value(registers[channel]));
}

int SimulatedMt9p031::blackLevel() const
{
    if (value(ReadMode2) & readMode2RowBlc)
        return static_cast<int>(value(RowBlackTarget));
    // The int16_t cast sign-extends the stored offset.
    return static_cast<int16_t>(value(RowBlackDefaultOffset));
}

QByteArray SimulatedMt9p031::frame(const v4l2_pix_format& format, unsigned)
{
    // A zero-filled frame of the format's sizeimage bytes.
    return QByteArray(static_cast<int>(format.sizeimage), '\0');
}

size_t SimulatedMt9p031::drawFrame(const v4l2_pix_format& format, unsigned sequence, unsigned char* into, size_t size)
{
    const QByteArray drawn = frame(format, sequence);
    // At most size bytes are copied; the return value is the count actually copied.
    const size_t length = std::min(static_cast<size_t>(drawn.size()), size);
    if (length > 0)
        std::memcpy(into, drawn.constData(), length);
    return length;
}

} // namespace Simulation
