// An event loop that meets an exception nobody catches, under the program's
// crash handlers: the process must end with status 255.
#include <stdexcept>

#include <QCoreApplication>
#include <QTimer>

#include "gui/controller/crashhandlers.h"

int main(int argc, char** argv)
{
    Kt7Startup::installCrashHandlers();
    QCoreApplication application(argc, argv);
    QTimer::singleShot(0, [] { throw std::runtime_error("nobody catches this"); });
    return application.exec();
}
