/*
 * Builds and owns the non-GUI back end and starts it in a fixed order: services, then workflow,
 * then the signal wiring, then the camera. init turns any exception from that start into an
 * Initialize record under this module's id. The destructor stops the worker and unregisters the
 * camera before any member goes.
 */
#include "context/businesslogiccollection.h"

#include <exception>
#include <string>

#include "camera/camerainterfacecontroller.h"
#include "camera/settingscontroller.h"
#include "common/eventlogmsghandler.h"
#include "common/notificationhandler.h"

// With no devices in the setup, the platform's layers are used. The error record starts as this
// module's number 1 with empty text, which is what it holds after a start that records nothing.
BusinessLogicCollection::BusinessLogicCollection(QObject* parent, NotificationTableBase* notificationTable,
                                                 NotificationTableBase* eventLogMessageTable,
                                                 const ContextSetup& setup)
    : BusinessLogicCollectionBase(parent)
    , m_services(this, notificationTable, eventLogMessageTable,
                 setup.devices ? *setup.devices : Services::DeviceLayers::forPlatform())
    , m_lastError(QString::fromLatin1(BusinessLogicCollectionInfo::ModuleId()), 1, QString())
    , m_hardwareCamera(setup.hardwareCamera)
{
}

BusinessLogicCollection::~BusinessLogicCollection()
{
    // A run, a code search, the start-up check or a cancelled studio message
    // may still use the camera.
    m_workflow.stopWorker();
    // This runs only after the worker has stopped, so no run can still be sending messages through
    // the factory.
    m_jsonFactory.endMessages();
    KT7ImgProcWorkflow::CameraInterfaceController::instance()->removeCameraInterface(m_camera.get());
    KT7ImgProcWorkflow::SettingsController* settings = KT7ImgProcWorkflow::SettingsController::instance();
    // The accessor is cleared only if it still points at these services, so a registration made by
    // another collection stays in place.
    if (settings->serviceCollectionBase() == &m_services)
        settings->setServiceCollectionBase(nullptr);
    // The camera is deleted here, right after its worker stopped. Members are destroyed in reverse
    // order of declaration, so m_services goes last.
    m_camera.reset();
}

bool BusinessLogicCollection::init(const QString& filePathSettings, const QString& version, const QString& moduleId,
                                   const QString& applicationFolder)
{
    // Each thrown type has its own handler so that its text can reach the record. After any throw,
    // init returns false.
    try {
        return start(filePathSettings, version, moduleId, applicationFolder);
    } catch (const std::exception& e) {
        recordFailure(QString::fromStdString(e.what()));
    } catch (const std::string& text) {
        recordFailure(QString::fromStdString(text));
    } catch (const char* text) {
        recordFailure(QString::fromUtf8(text));
    } catch (const QString& text) {
        recordFailure(text);
    } catch (...) {
        recordFailure(QStringLiteral("unknown exection"));
    }
    return false;
}

bool BusinessLogicCollection::start(const QString& filePathSettings, const QString& version, const QString& moduleId,
                                    const QString& applicationFolder)
{
    // A failed service start does not stop the sequence. Later steps still run and may overwrite
    // m_lastError, so the record holds the last step that failed.
    bool result = m_services.init(filePathSettings, version, moduleId, applicationFolder);
    if (!result)
        m_lastError = *m_services.lastError();

    if (!m_workflow.init(&m_services, &m_dataModel)) {
        m_lastError = *m_workflow.lastError();
        result = false;
    }

    NotificationHandler* notifications = m_services.notificationHandler();
    // Qt::UniqueConnection keeps a repeated init from connecting the same signal twice.
    connect(&m_workflow, &MeasurementWorkflowBase::showNotification, notifications,
            &NotificationHandler::emitNotification, Qt::UniqueConnection);
    connect(notifications, &NotificationHandler::logNotification, m_services.eventLogMsgHandler(),
            &EventLogMsgHandler::guiNotificationtoEventLog, Qt::UniqueConnection);

    // Publishes the services to the settings accessor, then chooses, starts and registers the camera.
    KT7ImgProcWorkflow::CameraChoice::Result camera =
        KT7ImgProcWorkflow::CameraChoice::start(&m_services, m_hardwareCamera);
    // The camera is kept even when it did not start, so camera() can still return it.
    m_camera = std::move(camera.camera);
    if (!camera.started) {
        recordFailure(camera.error);
        result = false;
    }
    return result;
}

void BusinessLogicCollection::recordFailure(const QString& what)
{
    // The failure text fills %1 of the Initialize message. For example, the text "timeout" gives
    // "Initialize timeout %2".
    m_messages.error(&m_lastError, BusinessLogicCollectionErrorMsgTable::Initialize, what);
}
