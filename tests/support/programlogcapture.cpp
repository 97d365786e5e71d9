/*
 * Routes Boost.Log records into an in-memory list of severity and message pairs that a test reads
 * back by severity. The capture adds a synchronous sink on construction and removes it on
 * destruction, so only records written while it lives are kept. The backend's mutex guards both
 * the records and a pending one-shot action set through onceWritten, which consume runs after
 * releasing the lock.
 */
#include "tests/support/programlogcapture.h"

#include <QMutex>
#include <QMutexLocker>
#include <QPair>
#include <QVector>

#include <utility>

#include <boost/log/core.hpp>
#include <boost/log/expressions.hpp>
#include <boost/log/expressions/message.hpp>
#include <boost/log/sinks/basic_sink_backend.hpp>
#include <boost/log/sinks/sync_frontend.hpp>
#include <boost/log/trivial.hpp>
#include <boost/make_shared.hpp>

namespace KT7Test {

class ProgramLogCaptureBackend
    : public boost::log::sinks::basic_sink_backend<boost::log::sinks::synchronized_feeding>
{
public:
    void consume(const boost::log::record_view& record)
    {
        const auto severity = record[boost::log::trivial::severity];
        const auto message = record[boost::log::expressions::smessage];
        // A record without a severity or message attribute stores an empty string in its place.
        const QString level = severity ? QString::fromLatin1(boost::log::trivial::to_string(*severity)) : QString();
        const QString text = message ? QString::fromStdString(*message) : QString();
        std::function<void()> action;
        {
            QMutexLocker lock(&m_mutex);
            m_records.append(qMakePair(level, text));
            // Swapping the action out clears it, so it fires for the first matching record only;
            // running it outside the lock lets it log again without blocking on the non-recursive
            // mutex.
            if (m_action && text.contains(m_actionText))
                action.swap(m_action);
        }
        if (action)
            action();
    }

    void onceWritten(const QString& text, std::function<void()> action)
    {
        QMutexLocker lock(&m_mutex);
        // A second call replaces an action that has not fired yet.
        m_actionText = text;
        m_action = std::move(action);
    }

    QStringList lines(const QString& severity) const
    {
        QMutexLocker lock(&m_mutex);
        QStringList result;
        for (const auto& record : m_records) {
            if (record.first == severity)
                result.append(record.second);
        }
        return result;
    }

    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_records.clear();
    }

private:
    mutable QMutex m_mutex;
    QVector<QPair<QString, QString>> m_records;
    QString m_actionText;
    std::function<void()> m_action;
};

namespace {
using Sink = boost::log::sinks::synchronous_sink<ProgramLogCaptureBackend>;
}

void setProgramLogThreshold(ProgramLogLevel least)
{
    using boost::log::trivial::severity;
    // Warning falls through to the final filter, which also covers any other value.
    switch (least) {
    case ProgramLogLevel::Debug: boost::log::core::get()->set_filter(severity >= boost::log::trivial::debug); return;
    case ProgramLogLevel::Info: boost::log::core::get()->set_filter(severity >= boost::log::trivial::info); return;
    case ProgramLogLevel::Warning: break;
    }
    boost::log::core::get()->set_filter(severity >= boost::log::trivial::warning);
}

ProgramLogCapture::ProgramLogCapture()
    : m_backend(boost::make_shared<ProgramLogCaptureBackend>())
{
    auto sink = boost::make_shared<Sink>(m_backend);
    boost::log::core::get()->add_sink(sink);
    // Kept type-erased so the header needs no sink type; the destructor casts it back to remove
    // the same sink.
    m_sink = sink;
}

ProgramLogCapture::~ProgramLogCapture()
{
    boost::log::core::get()->remove_sink(boost::static_pointer_cast<Sink>(m_sink));
}

QStringList ProgramLogCapture::lines(const char* severity) const
{
    return m_backend->lines(QString::fromLatin1(severity));
}

void ProgramLogCapture::clear()
{
    m_backend->clear();
}

void ProgramLogCapture::onceWritten(const QString& text, std::function<void()> action)
{
    m_backend->onceWritten(text, std::move(action));
}

} // namespace KT7Test
