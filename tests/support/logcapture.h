#ifndef KT7TEST_LOGCAPTURE_H
#define KT7TEST_LOGCAPTURE_H

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace KT7Test {

// Collects Qt's log messages while it lives, so that a test can tell how
// many lines of a level were written, and with what text. Nothing captured
// reaches the test output. One capture at a time.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList messages(QtMsgType type) const;
    // Messages of the level that contain the text.
    int count(QtMsgType type, const QString& text = QString()) const;
    // Warnings that name a QML file (the engine's own and the scenes' console).
    QStringList qmlWarnings() const;
    void clear();

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message);

    QtMessageHandler m_previous;
    QList<QPair<QtMsgType, QString>> m_messages;
};

} // namespace KT7Test

#endif // KT7TEST_LOGCAPTURE_H
