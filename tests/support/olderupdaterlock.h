#ifndef KT7TEST_OLDERUPDATERLOCK_H
#define KT7TEST_OLDERUPDATERLOCK_H

#include <QString>

namespace KT7Test {

// The update lock as an updater from before the lock said what holds it
// takes it: it writes nothing into the file, does not look again at what
// stands at the path once it holds it, and removes the file when it lets go.
class OlderUpdaterLock
{
public:
    explicit OlderUpdaterLock(const QString& path);
    ~OlderUpdaterLock();
    OlderUpdaterLock(const OlderUpdaterLock&) = delete;
    OlderUpdaterLock& operator=(const OlderUpdaterLock&) = delete;

    // Waits as long as another holds it; false when it cannot be taken.
    bool take();
    void release();

private:
    QString m_path;
    int m_fd = -1;
};

} // namespace KT7Test

#endif // KT7TEST_OLDERUPDATERLOCK_H
