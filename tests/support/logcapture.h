#ifndef KT7TEST_LOGCAPTURE_H
#define KT7TEST_LOGCAPTURE_H

#include <QStringList>

#include <boost/shared_ptr.hpp>

namespace KT7Test {

class LogCaptureBackend;

// Collects the program log (Boost.Log trivial logger) while the object
// lives, so a test can check which lines a call wrote.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Messages of one severity ("debug", "warning", "error", ...), in order.
    QStringList lines(const char* severity) const;
    QStringList errors() const { return lines("error"); }
    void clear();

private:
    boost::shared_ptr<LogCaptureBackend> m_backend;
    boost::shared_ptr<void> m_sink;
};

} // namespace KT7Test

#endif // KT7TEST_LOGCAPTURE_H
