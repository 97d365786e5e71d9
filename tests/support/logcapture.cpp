#include "tests/support/logcapture.h"

#include <mutex>
#include <utility>
#include <vector>

#include <boost/log/core.hpp>
#include <boost/log/expressions/message.hpp>
#include <boost/log/sinks/basic_sink_backend.hpp>
#include <boost/log/sinks/sync_frontend.hpp>
#include <boost/smart_ptr/make_shared_object.hpp>

namespace KT7Test {

namespace {

using Entry = std::pair<boost::log::trivial::severity_level, QString>;

class Backend : public boost::log::sinks::basic_sink_backend<boost::log::sinks::synchronized_feeding>
{
public:
    void consume(const boost::log::record_view& record)
    {
        const auto severity = record[boost::log::trivial::severity];
        const auto message = record[boost::log::expressions::smessage];
        std::lock_guard<std::mutex> lock(mutex);
        entries.emplace_back(severity ? *severity : boost::log::trivial::info,
                             QString::fromStdString(message ? *message : std::string()));
    }

    std::mutex mutex;
    std::vector<Entry> entries;
};

using Frontend = boost::log::sinks::synchronous_sink<Backend>;

} // namespace

struct LogCapture::Sink
{
    boost::shared_ptr<Backend> backend = boost::make_shared<Backend>();
    boost::shared_ptr<Frontend> frontend = boost::make_shared<Frontend>(backend);
};

LogCapture::LogCapture()
    : m_sink(new Sink)
{
    boost::log::core::get()->add_sink(m_sink->frontend);
}

LogCapture::~LogCapture()
{
    boost::log::core::get()->remove_sink(m_sink->frontend);
}

QStringList LogCapture::messages(boost::log::trivial::severity_level severity) const
{
    QStringList result;
    std::lock_guard<std::mutex> lock(m_sink->backend->mutex);
    for (const Entry& entry : m_sink->backend->entries) {
        if (entry.first == severity)
            result << entry.second;
    }
    return result;
}

void LogCapture::clear()
{
    std::lock_guard<std::mutex> lock(m_sink->backend->mutex);
    m_sink->backend->entries.clear();
}

} // namespace KT7Test
