#ifndef KT7TEST_STATEWAIT_H
#define KT7TEST_STATEWAIT_H

namespace KT7Test {

// The longest a test waits for a state it expects (QTRY_*, QSignalSpy::wait,
// qWaitFor): a ceiling for a sanitizer build on two busy cores, not a timing.
constexpr int kStateWaitMs = 60000;

} // namespace KT7Test

// QTRY_*_WITH_TIMEOUT count their 50 ms steps, not the clock: each look and
// each event handled in a step adds to the bound, and a state that never
// comes is then waited for twice as long again before it is reported. With
// a long bound, or a slow look (a picture of the display takes up to 0.6 s
// on a busy machine), that runs past the test function's own time-out,
// which says nothing of what was awaited. These wait by the clock and then
// look once more as QVERIFY/QCOMPARE, so a failure reports the state seen.
// For test functions of files that include QtTest.
#define KT7_TRY_VERIFY(expr, timeoutMs)                                                            \
    do {                                                                                           \
        (void)QTest::qWaitFor([&]() { return bool(expr); }, (timeoutMs));                          \
        QVERIFY(expr);                                                                             \
    } while (false)

#define KT7_TRY_VERIFY2(expr, message, timeoutMs)                                                  \
    do {                                                                                           \
        (void)QTest::qWaitFor([&]() { return bool(expr); }, (timeoutMs));                          \
        QVERIFY2(expr, message);                                                                   \
    } while (false)

#define KT7_TRY_COMPARE(actual, expected, timeoutMs)                                               \
    do {                                                                                           \
        (void)QTest::qWaitFor([&]() { return bool((actual) == (expected)); }, (timeoutMs));        \
        QCOMPARE(actual, expected);                                                                \
    } while (false)

#endif // KT7TEST_STATEWAIT_H
