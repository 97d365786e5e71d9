/*
 * Takes an exclusive flock on the file at the path, creating it when missing, and deletes that
 * file before closing the descriptor on release.
 */
#include "tests/support/olderupdaterlock.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace KT7Test {

OlderUpdaterLock::OlderUpdaterLock(const QString& path)
    : m_path(path)
{
}

OlderUpdaterLock::~OlderUpdaterLock()
{
    release();
}

bool OlderUpdaterLock::take()
{
    // Taking again first drops any lock already held.
    release();
    m_fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    return m_fd >= 0 && ::flock(m_fd, LOCK_EX) == 0;
}

void OlderUpdaterLock::release()
{
    if (m_fd < 0)
        return;
    QFile::remove(m_path);
    ::close(m_fd);
    m_fd = -1;
}

} // namespace KT7Test
