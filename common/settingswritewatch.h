#ifndef SETTINGSWRITEWATCH_H
#define SETTINGSWRITEWATCH_H

namespace Kt7Util {

// Tells a caller that writes a settings value through a path that drops the
// setter's answer (a property written by name, a setter called through a
// pointer) whether everything it wrote was stored: every settings write of
// this thread that fails or is refused is noted, and a watch sees the notes
// made while it lives.
class SettingsWriteWatch
{
public:
    SettingsWriteWatch();

    // True when a write of this thread failed since the watch was made.
    bool failed() const;

    // Called by the settings writers for a write that stored nothing.
    static void noteFailure();

private:
    unsigned long m_failuresBefore;
};

} // namespace Kt7Util

#endif // SETTINGSWRITEWATCH_H
