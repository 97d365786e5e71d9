/*
 * Builds the camera's device layer over the fake device and sends the layer's output and error
 * streams into memory buffers made by open_memstream, read back as text on demand. The constructor
 * opens both captures before it hands them to the layer, and the destructor points the layer back
 * at stdout and stderr before it closes them.
 */
#include "tests/support/videodevice/v4l2fixture.h"

#include <cstdlib>

namespace KT7Test {

V4l2Fixture::V4l2Fixture()
    : dev(fake)
{
    m_out.stream = open_memstream(&m_out.text, &m_out.size);
    m_err.stream = open_memstream(&m_err.text, &m_err.size);
    // Only valid when the sysroot, the published node links and both memory streams all came up; a
    // null stream alone is enough to fail.
    m_valid = sysroot.isValid() && fake.publishNodes() && m_out.stream && m_err.stream;
    if (m_out.stream && m_err.stream)
        dev.setStreams(m_out.stream, m_err.stream);
}

V4l2Fixture::~V4l2Fixture()
{
    // The layer releases its nodes into the fake before the streams go.
    dev.setStreams(stdout, stderr);
    for (Capture* capture : {&m_out, &m_err}) {
        if (capture->stream)
            std::fclose(capture->stream);
        std::free(capture->text);
    }
}

QString V4l2Fixture::read(Capture& capture)
{
    if (!capture.stream)
        return QString();
    // The buffer pointer and size that open_memstream fills are only current after a flush, so
    // reading without it could miss recent writes.
    std::fflush(capture.stream);
    return QString::fromLocal8Bit(capture.text, static_cast<int>(capture.size));
}

QString V4l2Fixture::out()
{
    return read(m_out);
}

QString V4l2Fixture::err()
{
    return read(m_err);
}

} // namespace KT7Test
