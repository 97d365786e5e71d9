#include "camera/v4l2tables.h"

#include <cstring>

#include <linux/media-bus-format.h>
#include <linux/videodev2.h>

namespace Camera {

namespace {

// The packed 10- and 12-bit YUV rows reuse the 8-bit pixel format.
const pixelFormatRow pm_formats[] = {
    {"Y8", V4L2_PIX_FMT_GREY, MEDIA_BUS_FMT_Y8_1X8},
    {"Y10", V4L2_PIX_FMT_Y10, MEDIA_BUS_FMT_Y10_1X10},
    {"Y12", V4L2_PIX_FMT_Y12, MEDIA_BUS_FMT_Y12_1X12},
    {"SGRBG8", V4L2_PIX_FMT_SGRBG8, MEDIA_BUS_FMT_SGRBG8_1X8},
    {"SGRBG10", V4L2_PIX_FMT_SGRBG10, MEDIA_BUS_FMT_SGRBG10_1X10},
    {"SGRBG12", V4L2_PIX_FMT_SGRBG12, MEDIA_BUS_FMT_SGRBG12_1X12},
    {"SBGGR8", V4L2_PIX_FMT_SBGGR8, MEDIA_BUS_FMT_SBGGR8_1X8},
    {"SBGGR10", V4L2_PIX_FMT_SBGGR10, MEDIA_BUS_FMT_SBGGR10_1X10},
    {"SBGGR12", V4L2_PIX_FMT_SBGGR12, MEDIA_BUS_FMT_SBGGR12_1X12},
    {"SGBRG8", V4L2_PIX_FMT_SGBRG8, MEDIA_BUS_FMT_SGBRG8_1X8},
    {"SGBRG10", V4L2_PIX_FMT_SGBRG10, MEDIA_BUS_FMT_SGBRG10_1X10},
    {"SGBRG12", V4L2_PIX_FMT_SGBRG12, MEDIA_BUS_FMT_SGBRG12_1X12},
    {"SRGGB8", V4L2_PIX_FMT_SRGGB8, MEDIA_BUS_FMT_SRGGB8_1X8},
    {"SRGGB10", V4L2_PIX_FMT_SRGGB10, MEDIA_BUS_FMT_SRGGB10_1X10},
    {"SRGGB12", V4L2_PIX_FMT_SRGGB12, MEDIA_BUS_FMT_SRGGB12_1X12},
    {"UYVY8", V4L2_PIX_FMT_UYVY, MEDIA_BUS_FMT_UYVY8_2X8},
    {"UYVY10", V4L2_PIX_FMT_UYVY, MEDIA_BUS_FMT_UYVY10_2X10},
    {"UYVY12", V4L2_PIX_FMT_UYVY, MEDIA_BUS_FMT_UYVY12_2X12},
    {"VYUY8", V4L2_PIX_FMT_VYUY, MEDIA_BUS_FMT_VYUY8_2X8},
    {"VYUY10", V4L2_PIX_FMT_VYUY, MEDIA_BUS_FMT_VYUY10_2X10},
    {"VYUY12", V4L2_PIX_FMT_VYUY, MEDIA_BUS_FMT_VYUY12_2X12},
    {"YUYV8", V4L2_PIX_FMT_YUYV, MEDIA_BUS_FMT_YUYV8_2X8},
    {"YUYV10", V4L2_PIX_FMT_YUYV, MEDIA_BUS_FMT_YUYV10_2X10},
    {"YUYV12", V4L2_PIX_FMT_YUYV, MEDIA_BUS_FMT_YUYV12_2X12},
    {"YVYU8", V4L2_PIX_FMT_YVYU, MEDIA_BUS_FMT_YVYU8_2X8},
    {"YVYU10", V4L2_PIX_FMT_YVYU, MEDIA_BUS_FMT_YVYU10_2X10},
    {"YVYU12", V4L2_PIX_FMT_YVYU, MEDIA_BUS_FMT_YVYU12_2X12},
    // The closing row keeps the code of the row before it, as the table always had.
    {"", 0, MEDIA_BUS_FMT_YVYU12_2X12},
};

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
    for (size_t i = 0; i + 1 < pixelFormatRows; ++i) {
        if (std::strcmp(pm_formats[i].name, name) == 0) {
            *code = pm_formats[i].mbusCode;
            return true;
        }
    }
    return false;
}

} // namespace Camera
