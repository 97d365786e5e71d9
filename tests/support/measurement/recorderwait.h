#ifndef KT7TEST_RECORDERWAIT_H
#define KT7TEST_RECORDERWAIT_H

#include <functional>

#include <QEventLoop>
#include <QTimer>

namespace KT7Test {

// Runs the event loop until done() holds, checked at each recorded() of
// the recorder; false on time-out.
template<typename Recorder>
bool waitUntilRecorded(Recorder* recorder, const std::function<bool()>& done, int timeoutMs)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(recorder, &Recorder::recorded, &loop, [&loop, &done] {
        if (done())
            loop.quit();
    });
    timeout.start(timeoutMs);
    loop.exec();
    return done();
}

} // namespace KT7Test

#endif // KT7TEST_RECORDERWAIT_H
