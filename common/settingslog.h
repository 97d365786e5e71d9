#ifndef SETTINGSLOG_H
#define SETTINGSLOG_H

#include <string>

#include <boost/format.hpp>

namespace Kt7Util {

// The settings classes report a refused value by logging the message at error
// level and throwing it unchanged, so the log and the exception read the same.
class SettingsLog
{
public:
    // What loading does with a value read from a file that cannot be used:
    // throw std::runtime_error, or log it and take the key's default. An owner
    // that caught the exception builds the object again with UseDefault.
    enum class OnBadValue { Throw, UseDefault };

    [[noreturn]] static void errorAndThrow(const std::string& message);
    [[noreturn]] static void errorAndThrow(const boost::format& message);

    // A bad value read from key: Throw logs and throws message; UseDefault
    // logs message and a line naming the key and what is used instead.
    static void badValue(OnBadValue onBadValue, const std::string& message, const std::string& owner,
                         const std::string& key, const std::string& used);
};

} // namespace Kt7Util

#endif // SETTINGSLOG_H
