/*
 * Assembles one in-process program run. The constructor optionally runs the run-data preparation
 * tool on the sysroot and resets the process-wide instrument state. run hands the program's main
 * body a context factory that makes WatchedContext objects writing into the shared record. The
 * static helpers find the shown window and screen through the QML engine's root objects.
 */
#include "tests/support/programrun/programrun.h"

#include <vector>

#include <QCoreApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QThread>

#include "common/instrumentstatus.h"
#include "tests/support/quickscene.h"

namespace KT7Test {

ProgramRun::ProgramRun(const QByteArray& platform)
    : m_platform(platform)
{
    // An empty or null platform skips preparation, leaving m_prepared true.
    if (!platform.isEmpty())
        m_prepared = QProcess::execute(QStringLiteral(KT7_PREPARE_RUN_DATA),
                                       {sysroot.root(), QStringLiteral(KT7_BUILT_LANGUAGES)})
                     == 0;
    // The instrument state is process-wide and zero at program start; a run
    // before this one may have ended in the middle of its start-up check.
    InstrumentStatus().setState(InstrumentStatus::DeviceNotSet);
}

bool ProgramRun::isValid() const
{
    return sysroot.isValid() && tools.isValid() && m_prepared;
}

int ProgramRun::run(QList<QByteArray> arguments, Kt7Startup::ProgramOptions options)
{
    // The factory captures this, so the run must outlive the program's use of it.
    options.makeContext = [this](NotificationTableBase* notifications, NotificationTableBase* eventLog) {
        return new WatchedContext(notifications, eventLog, record, tools);
    };
    // argv[0] is this test binary's path and argv ends with a null pointer, which argc does not
    // count; the pointers stay valid because arguments lives until programMain returns.
    arguments.prepend(QCoreApplication::applicationFilePath().toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    int argc = arguments.size();
    return Kt7Startup::programMain(argc, argv.data(), options);
}

bool ProgramRun::noPowerOff() const
{
    QThread::msleep(300); // short: nothing may come
    return tools.calls("shutdown").isEmpty();
}

QQuickWindow* ProgramRun::window(const Kt7Startup::ProgramParts& parts)
{
    const QList<QObject*> roots = parts.engine.rootObjects();
    return roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(roots.first());
}

QString ProgramRun::screenName(const Kt7Startup::ProgramParts& parts)
{
    QQuickWindow* shown = window(parts);
    QQuickItem* loader = shown ? QuickScene::find(shown->contentItem(), "screenLoader") : nullptr;
    QQuickItem* screen = loader ? loader->property("item").value<QQuickItem*>() : nullptr;
    return screen ? screen->property("name").toString() : QString();
}

} // namespace KT7Test
