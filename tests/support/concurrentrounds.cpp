/*
 * Runs worker on a new QThread for each round while the calling thread runs main for each round,
 * then waits up to 60000 ms for the thread and returns whether it finished.
 */
#include "tests/support/concurrentrounds.h"

#include <memory>

#include <QThread>

namespace KT7Test {

bool runConcurrently(int rounds, const std::function<void(int)>& worker, const std::function<void(int)>& main)
{
    std::unique_ptr<QThread> thread(QThread::create([&] {
        for (int i = 0; i < rounds; ++i)
            worker(i);
    }));
    thread->start();
    for (int i = 0; i < rounds; ++i)
        main(i);
    return thread->wait(60000);
}

} // namespace KT7Test
