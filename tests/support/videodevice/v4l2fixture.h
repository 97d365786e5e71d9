#ifndef KT7TEST_V4L2FIXTURE_H
#define KT7TEST_V4L2FIXTURE_H

#include <cstdio>
#include <memory>

#include <QString>

#include "camera/v4l2dev.h"
#include "tests/support/testsysroot.h"
#include "tests/support/videodevice/fakevideodevice.h"

namespace KT7Test {

// The camera's device layer over a FakeVideoDevice, with the node links
// published under a TestSysroot and the layer's diagnostics captured.
// For a test's init() and cleanup().
class V4l2Fixture
{
public:
    V4l2Fixture();
    ~V4l2Fixture();
    V4l2Fixture(const V4l2Fixture&) = delete;
    V4l2Fixture& operator=(const V4l2Fixture&) = delete;

    // False when the system root or the node links could not be made.
    bool isValid() const { return m_valid; }

    // What the layer wrote to its output and error streams so far.
    QString out();
    QString err();

    TestSysroot sysroot;
    FakeVideoDevice fake;
    Camera::V4l2Dev dev;

private:
    struct Capture {
        char* text = nullptr;
        size_t size = 0;
        FILE* stream = nullptr;
    };
    static QString read(Capture& capture);

    Capture m_out;
    Capture m_err;
    bool m_valid;
};

} // namespace KT7Test

#endif // KT7TEST_V4L2FIXTURE_H
