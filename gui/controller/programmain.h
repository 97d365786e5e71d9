#ifndef PROGRAMMAIN_H
#define PROGRAMMAIN_H

#include <functional>

#include <QUrl>

class ContextBase;
class NotificationTableBase;
class QGuiApplication;
class QQmlApplicationEngine;
class ScreenController;

namespace Kt7Startup {

// What the program is made of while its event loop runs (valid until the
// context is deleted after the loop).
struct ProgramParts
{
    QGuiApplication& application;
    ScreenController& controller;
    QQmlApplicationEngine& engine;
    ContextBase& context;
};

struct ProgramOptions
{
    // The main window.
    QUrl mainQml = QUrl("qrc:/main.qml");
    // Makes the application context from the notification and event-log
    // catalogues; the program's own context when not set.
    std::function<ContextBase*(NotificationTableBase*, NotificationTableBase*)> makeContext;
    // Called once the window is loaded, right before the event loop runs.
    std::function<void(ProgramParts&)> beforeEventLoop;
};

// The whole life of KT7Main: crash handlers, environment, application,
// controller, engine, catalogues, back end, user interface, event loop and
// the power-off after it. Returns the event loop's exit code, or -1 when the
// user interface cannot be brought up.
int programMain(int& argc, char** argv, const ProgramOptions& options = ProgramOptions());

// The instrument's own application context over the two catalogues.
ContextBase* makeProgramContext(NotificationTableBase* notifications, NotificationTableBase* eventLog);

} // namespace Kt7Startup

#endif // PROGRAMMAIN_H
