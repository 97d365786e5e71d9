#ifndef KT7TEST_STATEWAIT_H
#define KT7TEST_STATEWAIT_H

namespace KT7Test {

// The longest a test waits for a state it expects (QTRY_*, QSignalSpy::wait,
// qWaitFor): a ceiling for a sanitizer build on two busy cores, not a timing.
constexpr int kStateWaitMs = 60000;

} // namespace KT7Test

#endif // KT7TEST_STATEWAIT_H
