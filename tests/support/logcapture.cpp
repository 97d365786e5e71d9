/*
 * Redirects Qt's message handler to a static function that appends to whichever capture's list the
 * mutex-guarded activeMessages points at; construction installs it and remembers the previous
 * handler, destruction restores it.
 */
#include "tests/support/logcapture.h"

#include <QMutex>
#include <QMutexLocker>

namespace KT7Test {

namespace {
QMutex captureMutex;
QList<QPair<QtMsgType, QString>>* activeMessages = nullptr;
} // namespace

LogCapture::LogCapture()
{
    QMutexLocker lock(&captureMutex);
    activeMessages = &m_messages;
    m_previous = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture()
{
    // The handler is restored before the pointer is cleared; a call already inside handler on
    // another thread finishes under the mutex before the list goes away.
    qInstallMessageHandler(m_previous);
    QMutexLocker lock(&captureMutex);
    activeMessages = nullptr;
}

void LogCapture::handler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    QMutexLocker lock(&captureMutex);
    if (activeMessages)
        activeMessages->append(qMakePair(type, message));
}

QStringList LogCapture::messages(QtMsgType type) const
{
    QMutexLocker lock(&captureMutex);
    QStringList result;
    for (const auto& entry : m_messages) {
        if (entry.first == type)
            result.append(entry.second);
    }
    return result;
}

int LogCapture::count(QtMsgType type, const QString& text) const
{
    int matches = 0;
    // An empty text is contained in every string, so the default counts all messages of the level.
    for (const QString& message : messages(type)) {
        if (message.contains(text))
            ++matches;
    }
    return matches;
}

QStringList LogCapture::qmlWarnings() const
{
    QStringList found;
    for (const QString& line : messages(QtWarningMsg)) {
        if (line.contains(QLatin1String("qrc:")) || line.contains(QLatin1String(".qml")))
            found << line;
    }
    return found;
}

void LogCapture::clear()
{
    QMutexLocker lock(&captureMutex);
    m_messages.clear();
}

} // namespace KT7Test
