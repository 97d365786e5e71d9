/*
 * Runs the program from start to exit. Process-wide settings come first, then the application,
 * controller, engine and catalogues. The context is then created, given a label target on a
 * desktop, initialised and wired to shutdown before the user interface loads. After the event loop
 * the system may power off, and then the context is deleted. The catalogues are locals declared
 * before the context, so they outlive it on both return paths.
 */
#include "gui/controller/programmain.h"

#include <boost/log/trivial.hpp>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include "common/allocatorthresholds.h"
#include "common/contextbase.h"
#include "common/imagepainttarget.h"
#include "common/kt7errorinfo.h"
#include "common/platform.h"
#include "common/printerhandling.h"
#include "common/servicecollectionbase.h"
#include "common/systempath.h"
#include "gui/controller/crashhandlers.h"
#include "gui/controller/screencontroller.h"
#include "gui/controller/userinterfacestart.h"
#include "gui/controls/uicontrolsresources.h"
#include "gui/shell/eventlogmessagetable.h"
#include "gui/shell/notificationtable.h"

namespace Kt7Startup {

namespace {

// Passed to the context's init together with the module id and the application folder.
const char* const kProgramVersion = "1.2.0.16677";
const char* const kProgramModuleId = "XERA16-SF-0002";

// The file-path settings file: the first argument, when there is one.
QString filePathArgument(int argc, char** argv)
{
    // A single argument or a null argv[1] gives a null string.
    if (argc > 1 && argv[1])
        return QString::fromLatin1(argv[1]);
    return QString();
}

void logContextFailure(const ContextBase& context)
{
    // lastError may be null. The detail is then empty and only the fixed text is logged.
    const KT7ErrorInfo* error = context.lastError();
    QString detail;
    if (error)
        detail = error->moduleId() + QString::number(error->number()) + error->errorMessage();
    BOOST_LOG_TRIVIAL(error) << "Initialize context failed" << detail.toStdString();
}

// The desktop has no label printer: its stand-in paints each label into an
// image below the instrument's label folder.
void paintLabelsIntoImages(ContextBase& context)
{
    if (!Kt7Util::Platform::isDesktop() || !context.printer())
        return;
    // The factory runs once per label. The millisecond stamp keeps two labels of one queue printed
    // in the same second apart, and mkpath recreates the folder if it has gone.
    context.printer()->setPaintTargetFactory([](const QString& queueName) -> std::unique_ptr<LabelPaintTarget> {
        const QString folder = Kt7Util::SystemPath::resolve(QStringLiteral("/media/sdcard/kt/labels"));
        QDir().mkpath(folder);
        const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
        return std::make_unique<ImagePaintTarget>(QStringLiteral("%1/%2-%3.png").arg(folder, queueName, stamp));
    });
}

void connectShutdown(QGuiApplication& application, ScreenController& controller, ContextBase& context)
{
    ServiceCollectionBase* services = context.services();
    // doShutdown always quits the event loop. Without services there is no quit request to forward
    // and no back end to stop.
    QObject::connect(&controller, &ScreenController::doShutdown, &application, &QCoreApplication::quit);
    if (!services)
        return;
    QObject::connect(services, &ServiceCollectionBase::requestToQuit, &controller,
                     &ScreenController::shutDownRequest);
    QObject::connect(&controller, &ScreenController::doShutdown, services, &ServiceCollectionBase::quit);
}

} // namespace

int programMain(int& argc, char** argv, const ProgramOptions& options)
{
    // These steps run before the application exists because the scene-graph backend and the
    // high-DPI attribute only take effect when set before the QGuiApplication is constructed.
    Kt7Util::AllocatorThresholds::keepRunBuffers();
    installCrashHandlers();
    Kt7Controls::setKeyboardEnvironment();
    QLocale::setDefault(QLocale("en_GB"));
    QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);

    QGuiApplication application(argc, argv);
    ScreenController screenController;
    QQmlApplicationEngine engine;
    // This is read after QGuiApplication has removed the arguments it recognises from argc and
    // argv, so a Qt option placed first is not taken for the file path.
    const QString filePathSettings = filePathArgument(argc, argv);

    NotificationTable notificationTable;
    EventLogMessageTable eventLogTable;
    ContextBase* context = options.makeContext ? options.makeContext(&notificationTable, &eventLogTable)
                                               : makeProgramContext(&notificationTable, &eventLogTable);
    paintLabelsIntoImages(*context);
    // A failed init is only logged, and the user interface still starts over the context.
    if (!context->init(filePathSettings, kProgramVersion, kProgramModuleId,
                       QCoreApplication::applicationDirPath()))
        logContextFailure(*context);

    connectShutdown(application, screenController, *context);

    const int ui = initUI(&screenController, &engine, context, options.mainQml);
    if (ui < 0) {
        BOOST_LOG_TRIVIAL(error) << "Initialize UI failed";
        // The back end is stopped here rather than left to the process end.
        delete context;
        return ui;
    }

    ProgramParts parts{application, screenController, engine, *context};
    if (options.beforeEventLoop)
        options.beforeEventLoop(parts);
    const int exitCode = application.exec();

    // This is checked before the context is deleted, because both the flag and the services belong
    // to it.
    if (context->doShutdownSystem() && context->services())
        context->services()->shutdownSystem();
    delete context;
    qCritical("exit %d", exitCode);
    return exitCode;
}

} // namespace Kt7Startup
