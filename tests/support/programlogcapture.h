#ifndef KT7TEST_PROGRAMLOGCAPTURE_H
#define KT7TEST_PROGRAMLOGCAPTURE_H

#include <QStringList>

#include <functional>

#include <boost/shared_ptr.hpp>

namespace KT7Test {

class ProgramLogCaptureBackend;

enum class ProgramLogLevel { Debug, Info, Warning };
// The program log writes records of this severity and above from now on.
// Here, not inline in a header, so that the test programs are compiled without
// Boost.Log's expression templates.
void setProgramLogThreshold(ProgramLogLevel least);

// Collects the program log (Boost.Log trivial logger) while the object
// lives, so a test can check which lines a call wrote.
class ProgramLogCapture
{
public:
    ProgramLogCapture();
    ~ProgramLogCapture();
    ProgramLogCapture(const ProgramLogCapture&) = delete;
    ProgramLogCapture& operator=(const ProgramLogCapture&) = delete;

    // Messages of one severity ("debug", "warning", "error", ...), in order.
    QStringList lines(const char* severity) const;
    QStringList errors() const { return lines("error"); }
    void clear();
    // Runs action once, on the writing thread, as the first line containing
    // text is written: a test acts at a chosen point of a call (lines below
    // the core's filter are not written).
    void onceWritten(const QString& text, std::function<void()> action);

private:
    boost::shared_ptr<ProgramLogCaptureBackend> m_backend;
    boost::shared_ptr<void> m_sink;
};

} // namespace KT7Test

#endif // KT7TEST_PROGRAMLOGCAPTURE_H
