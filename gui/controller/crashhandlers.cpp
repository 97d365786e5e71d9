/*
 * Process-wide failure handlers. installCrashHandlers registers signalHandler for SIGABRT and
 * Terminate for std::terminate, so an abort ends the process at once with status 1 and an uncaught
 * exception exits with -1, each after one log line.
 */
#include "gui/controller/crashhandlers.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include <QtGlobal>

namespace Kt7Startup {

void signalHandler(int signalNumber)
{
    if (signalNumber == SIGABRT) {
        qCritical("%s %s", "signalHandler",
                  "SIGABRT received. Application exit without closing handles to files etc. ");
        std::_Exit(1);
    }
    qInfo("Unexpected signal %d received\n", signalNumber);
}

void Terminate()
{
    qCritical("%s%s", "Terminate", " called. Unhandled exception. Program is terminated now\n");
    std::fflush(stderr);
    std::exit(-1);
}

void Unexpected()
{
    qCritical("%s%s", "Unexpected", " called. Program is terminated now\n");
    std::fflush(stderr);
    // This runs the installed Terminate handler once installCrashHandlers has run.
    std::terminate();
}

void installCrashHandlers()
{
    if (std::signal(SIGABRT, signalHandler) == SIG_ERR)
        qCritical("%s %s", "main", "SIGABRT handler setup failed.");
    // std::set_unexpected is not installed: it cannot fire in C++17.
    std::set_terminate(Terminate);
}

} // namespace Kt7Startup
