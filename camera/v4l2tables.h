#ifndef CAMERA_V4L2TABLES_H
#define CAMERA_V4L2TABLES_H

#include <cstddef>
#include <cstdint>

namespace Camera {

// One row of the pixel-format table: the name the media pipeline texts use,
// the capture node's pixel format and the sub-devices' media-bus code.
struct pixelFormatRow {
    char name[512];
    uint32_t pixelFormat;
    uint32_t mbusCode;
};

// One row of the video-standard table.
struct videoStdRow {
    char name[512];
    uint64_t mask;
};

// Rows including the closing empty row.
size_t pixelFormatRowCount();
size_t videoStdRowCount();

// Copy row index into destination; an index past the table copies the empty row.
void V4L2PixelFormat(pixelFormatRow* destination, size_t index);
void V4L2VideoSTD(videoStdRow* destination, size_t index);

// The media-bus code of a named row; false for an unknown or empty name.
bool mediaBusCodeOf(const char* name, uint32_t* code);

} // namespace Camera

#endif // CAMERA_V4L2TABLES_H
