/*
 * Runs the start-up screen. doInit applies the SSH and cassette-check settings, sets the
 * brightness target, connects to the workflow's calibrationFinished, starts the check and the
 * progress ring (or shows a failed check) and then reports any software update. The ring advances
 * once per second until deinit stops it. onCalibrationFinished turns the outcome into a
 * notification and calls leave, which picks login or next depending on access control. The flag
 * passed on is true on success and, on failure, only when the row is maintenance recommended.
 */
#include "gui/viewmodels/measurement/initializeviewmodel.h"

#include <QDebug>

#include "common/businesslogiccollectionbase.h"
#include "common/contextbase.h"
#include "common/guisettings.h"
#include "common/kt7errorinfo.h"
#include "common/kt7settings.h"
#include "common/measurementworkflowbase.h"
#include "common/notification.h"
#include "common/notificationhandler.h"
#include "common/servicecollectionbase.h"
#include "common/settings_system.h"
#include "common/settingsdevice.h"
#include "gui/shell/contextaccess.h"
#include "gui/viewmodels/measurement/updateoutcomenotice.h"
#include "servicecollection/exporthandling.h"

namespace {

const int kTickMs = 1000;
// Notification catalogue numbers given to NotificationHandler::getNotification.
const int kCheckFailed = 1001;
const int kDeviceError = 1003;
const int kMaintenanceRecommended = 2011;
const int kUpdateError = 2027;
const int kCheckSuccessful = 5001;

// Null when the context, business logic or workflow is missing.
MeasurementWorkflowBase* workflowOf(ContextBase* context)
{
    BusinessLogicCollectionBase* logic = context ? context->businessLogic() : nullptr;
    return logic ? logic->measurementwf() : nullptr;
}

} // namespace

InitializeViewModel::InitializeViewModel(QObject* parent)
    : AbstractViewModel(parent)
{
    connect(&m_statusTimer, &QTimer::timeout, this, &InitializeViewModel::statusUpdate);
}

void InitializeViewModel::doInit()
{
    qDebug() << "doInit - InitializeViewModel";
    if (!m_context) {
        qCritical() << "ups";
        return;
    }
    // Settings are applied only when business logic exists; a missing one skips that step without
    // stopping the start-up.
    if (m_context->businessLogic())
        applySystemSettings();

    KT7Settings* settings = ContextAccess::settings(m_context);
    if (!settings || !settings->guiSettings() || !settings->settingsSystem()) {
        qCritical() << "ups";
        return;
    }
    // The brightness target is set from the brightness stored in the GUI settings.
    settings->settingsSystem()->setBrightnessTarget(settings->guiSettings()->currentBrightness());

    if (MeasurementWorkflowBase* workflow = workflowOf(m_context)) {
        // UniqueConnection keeps a second doInit from delivering each result twice.
        connect(workflow, &MeasurementWorkflowBase::calibrationFinished, this,
                &InitializeViewModel::onCalibrationFinished, Qt::UniqueConnection);
    } else {
        qCritical() << "measurement workflow is not connected";
    }

    // A context error or a check that cannot start both show the check-failed row; the progress
    // ring is then not started.
    if (m_context->error() || !startUpCheck()) {
        showFromTable(kCheckFailed);
    } else if (NotificationHandler* handler = ContextAccess::notificationHandler(m_context)) {
        Notification started;
        handler->getNotification(started, kCheckSuccessful);
    }
    // The update report runs whether or not the check started.
    reportUpdate();
}

void InitializeViewModel::applySystemSettings()
{
    ServiceCollectionBase* services = m_context->services();
    KT7Settings* settings = ContextAccess::settings(m_context);
    if (!settings || !settings->guiSettings() || !settings->settingsDevice())
        return;
    GuiSettings* gui = settings->guiSettings();
    // An instrument without a serial number is still in the maker's hands.
    if (gui->sshServiceDisabled() && !settings->settingsDevice()->serialNo().isEmpty())
        services->sshServiceDisabled();
    // The cassette checks start off until someone chooses.
    // Not an operator's choice: a failure is logged (the writer logs why) and tried again at the next start.
    // Both in one save, as the order mode screen stores them.
    if (!gui->containsKey(QStringLiteral("CassetteBarcodeCheckEnabled")) && !gui->setCassetteChecks(false, false))
        qCritical() << "cassette checks not stored as off";
}

void InitializeViewModel::reportUpdate()
{
    ExportHandling* exportHandling = m_context->exportHandling();
    NotificationHandler* handler = ContextAccess::notificationHandler(m_context);
    if (!exportHandling || !handler)
        return;
    const bool performed = exportHandling->isUpdatePerformed();
    // The blocked notice does not depend on performed, so both it and the outcome report can
    // appear.
    if (!exportHandling->updateBlocked().isEmpty()) {
        Notification blocked;
        blocked.setInformation(exportHandling->updateBlocked());
        handler->getNotification(blocked, kUpdateError);
    }
    if (!performed)
        return;
    Notification report;
    // An empty notification is passed with the export handling and handler; the outcome is filled
    // and reported from those.
    UpdateOutcomeNotice::take(*exportHandling, *handler, report);
}

bool InitializeViewModel::startUpCheck()
{
    MeasurementWorkflowBase* workflow = workflowOf(m_context);
    if (!workflow || !workflow->startCalibration())
        return false;
    // The guard keeps a running ring from being restarted, which would reset its tick phase.
    if (!m_statusTimer.isActive())
        m_statusTimer.start(kTickMs);
    return true;
}

void InitializeViewModel::statusUpdate()
{
    // Trace: from 100 the next tick gives 110 and the one after gives 0, so a full cycle of
    // emitted values is 12 ticks.
    if (m_progressInPercent > 100)
        m_progressInPercent = 0;
    else
        m_progressInPercent += 10;
    emit testStatusUpdated(m_progressInPercent);
}

void InitializeViewModel::onCalibrationFinished(bool status, QVariant error)
{
    // A successful check leaves with true, so runs may be started.
    if (status) {
        leave(true);
        return;
    }
    NotificationHandler* handler = ContextAccess::notificationHandler(m_context);
    // An invalid or null error variant falls back to the device-error row.
    if (!error.isValid() || error.isNull()) {
        // Nothing says what went wrong: the operator is told to restart.
        qCritical() << "onCalibrationFinished: check failed without an error record";
        showFromTable(kDeviceError);
        return;
    }
    Notification notification;
    // Without a handler the default notification is still emitted.
    if (handler)
        handler->getNotification(notification, error.value<KT7ErrorInfo>());
    emit showNotificationComplete(QVariant::fromValue(notification));
    // After a failure, only the maintenance-recommended row keeps the run-test flag true.
    leave(notification.number() == kMaintenanceRecommended);
}

void InitializeViewModel::showFromTable(int number)
{
    Notification notification;
    if (NotificationHandler* handler = ContextAccess::notificationHandler(m_context))
        handler->getNotification(notification, number);
    emit showNotificationComplete(QVariant::fromValue(notification));
}

void InitializeViewModel::leave(bool showRunTestBtn)
{
    const GuiSettings* gui = ContextAccess::guiSettings(m_context);
    // Without GUI settings the screen also goes to login.
    if (!gui || gui->isUacActive())
        emit openLogin(showRunTestBtn);
    else
        emit next(showRunTestBtn);
}

void InitializeViewModel::deinit()
{
    qDebug() << "deinit - InitializeViewModel";
    // The disconnect stops a late result from acting on a screen that has already closed.
    if (MeasurementWorkflowBase* workflow = workflowOf(m_context))
        disconnect(workflow, &MeasurementWorkflowBase::calibrationFinished, this,
                   &InitializeViewModel::onCalibrationFinished);
    // The progress value is not reset, so the next visit resumes from where it stopped.
    m_statusTimer.stop();
}
