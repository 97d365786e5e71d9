#ifndef CAMERA_SENSORTYPES_H
#define CAMERA_SENSORTYPES_H

#include <cstdint>
#include <memory>
#include <string>

#include "camera/pixeldata.h"

namespace Camera {

// Index of a row of the pixel-format table (0 is "Y8").
using pixelFormat = uint32_t;
// Index of a row of the video-standard table (31 is "PAL").
using videoSTD = uint32_t;
// 1: one global gain; any other value: four colour gains.
using sensorType = uint32_t;
// The value written to the test pattern mode register.
using testPattersModes = uint16_t;

// Gain channels of the sensor.
enum Channel : unsigned { global = 0, red = 1, green1 = 2, blue = 3, green2 = 4 };

// The settings of the sensor and of one frame.
struct frameSettings {
    uint16_t cropLeft = 16;
    uint16_t cropTop = 54;
    uint16_t width = 2592;
    uint16_t height = 1944;
    Camera::pixelFormat pixelFormat = 0;
    videoSTD videoStd = 31;
    uint32_t exposureUs = 70710;
    bool cropEnabled = true;
    bool videoStdEnabled = false;
    // Gains hold sensor register values; up to 32 they equal the gain.
    uint16_t gainGlobal = 32;
    uint16_t gainRed = 32;
    uint16_t gainGreen1 = 32;
    uint16_t gainGreen2 = 32;
    uint16_t gainBlue = 32;
    bool hFlip = false;
    bool vFlip = false;
    uint16_t blcTarget = 10;
    uint16_t blcManualOffset = 40;
    bool autoBlc = true;
};

struct camReg {
    uint16_t address;
    uint16_t value;
};

struct colorRegs {
    camReg regs[4];
};

struct testPatternLevels {
    uint16_t green;
    uint16_t red;
    uint16_t blue;
    uint16_t monochromeBarWidth;
};

// Frees the pixel buffer, then the record.
struct PixelDataDeleter {
    void operator()(pixelData_t* pixels) const;
};

// One captured frame: its pixels, a stamp of the settings in force, default
// settings (not filled by the capture) and an error that is always 0.
struct Frame {
    std::unique_ptr<pixelData_t, PixelDataDeleter> pixels;
    std::string stamp;
    frameSettings settings;
    int error = 0;
};

} // namespace Camera

#endif // CAMERA_SENSORTYPES_H
