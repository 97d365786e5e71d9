#ifndef KT7UTIL_PLATFORM_H
#define KT7UTIL_PLATFORM_H

namespace Kt7Util {

// Which devices the program drives. Only KT7_PLATFORM=desktop exactly
// selects the simulated instrument of a PC; anything else, unset included,
// means the board's own devices, so that a missing device is reported and
// never papered over by a simulation.
class Platform
{
public:
    static bool isDesktop();
};

} // namespace Kt7Util

#endif // KT7UTIL_PLATFORM_H
