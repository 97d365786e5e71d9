#include "common/settingslog.h"

#include <stdexcept>

#include <boost/log/trivial.hpp>

void SettingsLog::errorAndThrow(const std::string& message)
{
    BOOST_LOG_TRIVIAL(error) << message;
    throw std::runtime_error(message);
}

void SettingsLog::errorAndThrow(const boost::format& message)
{
    errorAndThrow(message.str());
}
