#ifndef KT7TEST_CALIBRATIONMESSAGE_H
#define KT7TEST_CALIBRATIONMESSAGE_H

#include <QByteArray>

namespace KT7Test {

// A service calibration as the studio sends it: a lighting stability
// measurement of the iterations, one capture each, that needs the camera
// for as long as they take.
QByteArray calibrationMessage(int iterations);

} // namespace KT7Test

#endif // KT7TEST_CALIBRATIONMESSAGE_H
