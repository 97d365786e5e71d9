#ifndef KT7TEST_FIFORELEASE_H
#define KT7TEST_FIFORELEASE_H

#include <functional>

#include <QStringList>

namespace KT7Test {

// Runs the work on a thread of its own and waits for it up to the state
// ceiling (statewait.h). A reading open of a FIFO waits for a writer: should
// the work not end in time, writers come to the FIFOs given until it does,
// so that a test of code that waits there fails instead of hanging. True
// when the work ended without them.
bool endsWithoutFifoWriter(const std::function<void()>& work, const QStringList& fifos);

} // namespace KT7Test

#endif // KT7TEST_FIFORELEASE_H
