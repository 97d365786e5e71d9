#include "tests/support/fiforelease.h"

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QTest>

#include "tests/support/statewait.h"

namespace KT7Test {

bool endsWithoutFifoWriter(const std::function<void()>& work, const QStringList& fifos)
{
    std::atomic<bool> done{false};
    std::thread worker([&] {
        work();
        done = true;
    });
    const bool ended = QTest::qWaitFor([&] { return done.load(); }, kStateWaitMs);
    while (!done) {
        // A writer's open lets a waiting reader's open return; its close ends what the reader reads.
        for (const QString& fifo : fifos) {
            const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0)
                ::close(writer);
        }
        (void)QTest::qWaitFor([&] { return done.load(); }, 50);
    }
    worker.join();
    return ended;
}

} // namespace KT7Test
