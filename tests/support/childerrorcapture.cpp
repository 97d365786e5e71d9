/*
 * Sends standard error to a temporary file for as long as the object lives, then restores it and
 * copies what was captured onto the real stream. m_saved holds a duplicate of the original
 * descriptor and stays -1 whenever setup fails, which turns both the restore and isValid() off.
 */
#include "tests/support/childerrorcapture.h"

#include <QFile>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace KT7Test {

ChildErrorCapture::ChildErrorCapture()
{
    if (!m_file.open())
        return;
    std::fflush(stderr);
    // The duplicate is close-on-exec, so children started meanwhile inherit only the file as their
    // standard error.
    const int saved = ::dup(STDERR_FILENO);
    if (saved < 0)
        return;
    ::fcntl(saved, F_SETFD, FD_CLOEXEC);
    if (::dup2(m_file.handle(), STDERR_FILENO) < 0) {
        ::close(saved);
        return;
    }
    m_saved = saved;
}

ChildErrorCapture::~ChildErrorCapture()
{
    if (m_saved < 0)
        return;
    std::fflush(stderr);
    ::dup2(m_saved, STDERR_FILENO);
    ::close(m_saved);
    const QByteArray captured = text();
    if (!captured.isEmpty()) {
        std::fwrite(captured.constData(), 1, size_t(captured.size()), stderr);
        std::fflush(stderr);
    }
}

QByteArray ChildErrorCapture::text() const
{
    QFile file(m_file.fileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace KT7Test
