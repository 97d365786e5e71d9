#ifndef KT7TEST_CONCURRENTROUNDS_H
#define KT7TEST_CONCURRENTROUNDS_H

#include <functional>

namespace KT7Test {

// Runs worker(i) on a thread of its own and main(i) on the calling thread,
// rounds times each, at the same time, and joins the worker. Neither may
// check anything with QVERIFY/QCOMPARE: a failed check would return while the
// other thread still runs. Count what went wrong, verify after the join.
// False when the worker did not end within a minute.
bool runConcurrently(int rounds, const std::function<void(int)>& worker, const std::function<void(int)>& main);

} // namespace KT7Test

#endif // KT7TEST_CONCURRENTROUNDS_H
