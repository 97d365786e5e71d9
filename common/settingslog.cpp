/*
 * Logs a refused settings value at error level. It then either throws the same text as
 * std::runtime_error or adds a line naming the owner, the key and the value used instead.
 */
#include "common/settingslog.h"

#include <stdexcept>

#include <boost/log/trivial.hpp>

void Kt7Util::SettingsLog::errorAndThrow(const std::string& message)
{
    BOOST_LOG_TRIVIAL(error) << message;
    throw std::runtime_error(message);
}

void Kt7Util::SettingsLog::errorAndThrow(const boost::format& message)
{
    errorAndThrow(message.str());
}

void Kt7Util::SettingsLog::badValue(OnBadValue onBadValue, const std::string& message, const std::string& owner,
                           const std::string& key, const std::string& used)
{
    // errorAndThrow never returns, so the two lines below run only under UseDefault.
    if (onBadValue == OnBadValue::Throw)
        errorAndThrow(message);
    BOOST_LOG_TRIVIAL(error) << message;
    BOOST_LOG_TRIVIAL(error) << boost::format("%1%: %2% ignored, using %3%") % owner % key % used;
}
