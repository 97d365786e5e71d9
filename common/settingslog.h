#ifndef SETTINGSLOG_H
#define SETTINGSLOG_H

#include <string>

#include <boost/format.hpp>

// The settings classes report a refused value by logging the message at error
// level and throwing it unchanged, so the log and the exception read the same.
class SettingsLog
{
public:
    [[noreturn]] static void errorAndThrow(const std::string& message);
    [[noreturn]] static void errorAndThrow(const boost::format& message);
};

#endif // SETTINGSLOG_H
