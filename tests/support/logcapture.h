#ifndef KT7TEST_LOGCAPTURE_H
#define KT7TEST_LOGCAPTURE_H

#include <memory>

#include <QStringList>

#include <boost/log/trivial.hpp>

namespace KT7Test {

// Collects the records of the Boost.Log trivial logger while it lives, so a
// test can check what was logged at which level. Records still reach the
// other sinks of the core.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList messages(boost::log::trivial::severity_level severity) const;
    QStringList errors() const { return messages(boost::log::trivial::error); }
    void clear();

private:
    struct Sink;
    std::unique_ptr<Sink> m_sink;
};

} // namespace KT7Test

#endif // KT7TEST_LOGCAPTURE_H
