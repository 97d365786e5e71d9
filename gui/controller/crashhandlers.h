#ifndef CRASHHANDLERS_H
#define CRASHHANDLERS_H

namespace Kt7Startup {

// SIGABRT: logs and ends the process at once with status 1 (no destructors,
// no exit handlers). Any other signal is only logged.
void signalHandler(int signalNumber);
// An uncaught exception: logs and exits with -1.
void Terminate();
// Logs and terminates (which runs Terminate). Kept for callers that want
// the old unexpected-exception path; nothing installs it.
void Unexpected();

// Installs signalHandler for SIGABRT and Terminate as terminate handler.
void installCrashHandlers();

} // namespace Kt7Startup

#endif // CRASHHANDLERS_H
