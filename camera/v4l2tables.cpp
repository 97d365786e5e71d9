/*
 * Holds name tables for pixel formats and video standards and hands out copies of rows by index.
 * Each table ends in a row with an empty name, and an index past the end is clamped to that
 * closing row. mediaBusCodeOf searches the pixel-format table by exact name. The row counts come
 * from the arrays' sizes, so a row added before the closing one is counted and reachable without
 * other changes.
 */
#include "camera/v4l2tables.h"

#include <cstring>

#include <linux/videodev2.h>

namespace Camera {

namespace {

// Pixel format (four-character code, little-endian) and media-bus code per
// name. The packed 10- and 12-bit YUV rows reuse the 8-bit pixel format.
const pixelFormatRow pm_formats[] = {
    {"Y8", 0x59455247, 0x2001},      // GREY
    {"Y10", 0x20303159, 0x200a},     // "Y10 "
    {"Y12", 0x20323159, 0x2013},     // "Y12 "
    {"SGRBG8", 0x47425247, 0x3002},  // GRBG
    {"SGRBG10", 0x30314142, 0x300a}, // BA10
    {"SGRBG12", 0x32314142, 0x3011}, // BA12
    {"SBGGR8", 0x31384142, 0x3001},  // BA81
    {"SBGGR10", 0x30314742, 0x3007}, // BG10
    {"SBGGR12", 0x32314742, 0x3008}, // BG12
    {"SGBRG8", 0x47524247, 0x3013},  // GBRG
    {"SGBRG10", 0x30314247, 0x300e}, // GB10
    {"SGBRG12", 0x32314247, 0x3010}, // GB12
    {"SRGGB8", 0x42474752, 0x3014},  // RGGB
    {"SRGGB10", 0x30314752, 0x300f}, // RG10
    {"SRGGB12", 0x32314752, 0x3012}, // RG12
    {"UYVY8", 0x59565955, 0x2006},   // UYVY
    {"UYVY10", 0x59565955, 0x2018},
    {"UYVY12", 0x59565955, 0x201c},
    {"VYUY8", 0x59555956, 0x2007},   // VYUY
    {"VYUY10", 0x59555956, 0x2019},
    {"VYUY12", 0x59555956, 0x201d},
    {"YUYV8", 0x56595559, 0x2008},   // YUYV
    {"YUYV10", 0x56595559, 0x200b},
    {"YUYV12", 0x56595559, 0x201e},
    {"YVYU8", 0x55595659, 0x2009},   // YVYU
    {"YVYU10", 0x55595659, 0x200c},
    {"YVYU12", 0x55595659, 0x201f},
    // The closing row keeps the code of the row before it, as the table always had.
    {"", 0, 0x201f},
};

// KT7_STD(PAL_B) gives the text "PAL_B" and the mask V4L2_STD_PAL_B, so each listed name must
// exist as a V4L2_STD_ constant.
#define KT7_STD(name) {#name, V4L2_STD_##name}

const videoStdRow v_stds[] = {
    KT7_STD(PAL_B), KT7_STD(PAL_B1), KT7_STD(PAL_G), KT7_STD(PAL_H), KT7_STD(PAL_I),
    KT7_STD(PAL_D), KT7_STD(PAL_D1), KT7_STD(PAL_K), KT7_STD(PAL_M), KT7_STD(PAL_N),
    KT7_STD(PAL_Nc), KT7_STD(PAL_60), KT7_STD(NTSC_M), KT7_STD(NTSC_M_JP), KT7_STD(NTSC_443),
    KT7_STD(NTSC_M_KR), KT7_STD(SECAM_B), KT7_STD(SECAM_D), KT7_STD(SECAM_G), KT7_STD(SECAM_H),
    KT7_STD(SECAM_K), KT7_STD(SECAM_K1), KT7_STD(SECAM_L), KT7_STD(SECAM_LC), KT7_STD(ATSC_8_VSB),
    KT7_STD(ATSC_16_VSB), KT7_STD(NTSC), KT7_STD(SECAM_DK), KT7_STD(SECAM), KT7_STD(PAL_BG),
    KT7_STD(PAL_DK), KT7_STD(PAL), KT7_STD(B), KT7_STD(G), KT7_STD(H),
    KT7_STD(L), KT7_STD(GH), KT7_STD(DK), KT7_STD(BG), KT7_STD(MN),
    KT7_STD(MTS), KT7_STD(525_60), KT7_STD(625_50), KT7_STD(ATSC), KT7_STD(ALL),
    {"", 0},
};

#undef KT7_STD

// Both counts include the closing rows: 28 pixel formats and 46 standards. They bound every index
// the functions below use.
const size_t pixelFormatRows = sizeof(pm_formats) / sizeof(pm_formats[0]);
const size_t videoStdRows = sizeof(v_stds) / sizeof(v_stds[0]);

} // namespace

size_t pixelFormatRowCount()
{
    return pixelFormatRows;
}

size_t videoStdRowCount()
{
    return videoStdRows;
}

void V4L2PixelFormat(pixelFormatRow* destination, size_t index)
{
    // A null destination copies nothing; index 100 copies row 27, the closing row, because only
    // indices below 28 are used as given.
    if (destination)
        *destination = pm_formats[index < pixelFormatRows ? index : pixelFormatRows - 1];
}

void V4L2VideoSTD(videoStdRow* destination, size_t index)
{
    if (destination)
        *destination = v_stds[index < videoStdRows ? index : videoStdRows - 1];
}

bool mediaBusCodeOf(const char* name, uint32_t* code)
{
    if (!name || !*name)
        return false;
    // Stops before the closing row, so that row never matches. The first equal name wins and the
    // comparison is case-sensitive; UYVY10 yields its own bus code though it shares UYVY8's pixel
    // format.
    for (size_t i = 0; i + 1 < pixelFormatRows; ++i) {
        if (std::strcmp(pm_formats[i].name, name) == 0) {
            *code = pm_formats[i].mbusCode;
            return true;
        }
    }
    // When no row matches, *code keeps whatever it held.
    return false;
}

} // namespace Camera
