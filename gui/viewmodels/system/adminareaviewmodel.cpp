/*
 * Carries out the administrator's factory reset. prepareReset asks the question after a role
 * check. startReset checks the role again, then clears the result, method, event-log and user
 * stores and the GUI, method and log files. It next resets the network settings, and only when all
 * of that succeeded does it show the done notice, go home and reboot after restartDelayMs. A
 * failed deletion or network reset shows the failed notice and stops before the reboot.
 */
#include "gui/viewmodels/system/adminareaviewmodel.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include "common/kt7settings.h"
#include "common/servicecollectionbase.h"
#include "common/settings_system.h"
#include "common/settingsdevice.h"
#include "common/settingsfilepath.h"
#include "datahandling/database/databaseeventlog.h"
#include "datahandling/database/databasemethod.h"
#include "datahandling/database/databaseresult.h"
#include "datahandling/database/databaseuser.h"
#include "gui/shell/contextaccess.h"
#include "gui/viewmodels/system/adminrole.h"
#include "gui/viewmodels/system/cataloguenotification.h"

namespace {

const int resetQuestion = 2033;
const int resetDone = 3007;
const int resetFailed = 1003;

// Each file directly in the folder that matches a pattern; other files and subfolders stay.
bool removeFiles(const QString& folder, const QStringList& patterns)
{
    QDir dir(folder);
    // An empty path or a missing folder has nothing to remove and counts as success.
    if (folder.isEmpty() || !dir.exists())
        return true;
    bool ok = true;
    for (const QFileInfo& file : dir.entryInfoList(patterns, QDir::Files | QDir::Hidden, QDir::Unsorted))
        ok = QFile::remove(file.absoluteFilePath()) && ok;
    return ok;
}

bool removeFile(const QString& path)
{
    // True for an empty path or a file already gone; false only when the removal fails.
    return path.isEmpty() || !QFileInfo::exists(path) || QFile::remove(path);
}

} // namespace

AdminAreaViewModel::AdminAreaViewModel(QObject* parent)
    : AbstractViewModel(parent)
{
    connect(this, &AdminAreaViewModel::prepareReset, this, &AdminAreaViewModel::onPrepareReset);
    connect(this, &AdminAreaViewModel::startReset, this, &AdminAreaViewModel::onStartReset);
}

void AdminAreaViewModel::doInit()
{
    qDebug().noquote() << "doInit - AdminAreaViewModel";
}

void AdminAreaViewModel::deinit()
{
    qDebug().noquote() << "deinit - AdminAreaViewModel";
}

void AdminAreaViewModel::onPrepareReset()
{
    if (!ContextAccess::services(m_context))
        return;
    if (!AdminRole::currentIsAdministrator(m_context)) {
        qWarning() << "factory reset refused for the current role";
        return;
    }
    notify(resetQuestion);
}

void AdminAreaViewModel::onStartReset()
{
    ServiceCollectionBase* collection = ContextAccess::services(m_context);
    if (!collection)
        return;
    // Checked again here because startReset can be emitted without prepareReset having run.
    if (!AdminRole::currentIsAdministrator(m_context)) {
        qWarning() << "factory reset refused for the current role";
        return;
    }
    qCritical() << "factory reset started";
    if (!deleteEverything(*collection)) {
        qCritical() << "factory reset failed";
        notify(resetFailed);
        return;
    }
    KT7Settings* settings = collection->settings();
    SettingsSystem* system = settings ? settings->settingsSystem() : nullptr;
    if (!system || !system->ResetNetworkSettings()) {
        // Nothing restarts on settings that are half reset.
        qCritical() << "factory reset: network settings not reset";
        notify(resetFailed);
        return;
    }
    // A coarse timer may fire up to 5 % early; the restart must not come before the pause.
    QTimer::singleShot(restartDelayMs, Qt::PreciseTimer, this, &AdminAreaViewModel::onResetDevice);
    // The notice and home come at once; the reboot follows the timer, which this object's
    // destruction cancels.
    notify(resetDone);
    emit home();
}

bool AdminAreaViewModel::deleteEverything(ServiceCollectionBase& services)
{
    bool ok = true;
    DataBaseResult* results = services.databaseResult();
    // Each store is cleared whatever the earlier ones returned; a missing service counts as a
    // failure.
    ok = (results && results->deleteAllResultsFromDb()) && ok;
    DataBaseMethod* methods = services.databaseMethod();
    ok = (methods && methods->deleteAllMethodsFromDb()) && ok;
    DatabaseEventLog* eventLog = services.databaseEventLog();
    ok = (eventLog && eventLog->deleteAll()) && ok;
    DataBaseUser* users = services.databaseUser();
    ok = (users && users->resetUserDb()) && ok;

    KT7Settings* settings = services.settings();
    const SettingsFilePath* paths = settings ? settings->settingsFilePath() : nullptr;
    const SettingsDevice* device = settings ? settings->settingsDevice() : nullptr;
    const SettingsSystem* system = settings ? settings->settingsSystem() : nullptr;
    // Without the settings, no file is removed and false is returned, after the stores above were
    // already cleared.
    if (!paths || !device || !system)
        return false;
    ok = removeFile(paths->filePathGui()) && ok;
    // Only the .ipm files directly in the method folder are removed.
    ok = removeFiles(device->folderMethod(), {QStringLiteral("*.ipm")}) && ok;
    // The log files and those rotated away, nothing else the folder holds.
    ok = removeFiles(system->logDir(), {QStringLiteral("*.log"), QStringLiteral("*.log.*")}) && ok;
    return ok;
}

void AdminAreaViewModel::onResetDevice()
{
    // Does nothing when the services have gone by the time the timer fires.
    if (ServiceCollectionBase* collection = ContextAccess::services(m_context))
        collection->rebootSystem();
}

void AdminAreaViewModel::notify(int number)
{
    showCatalogueNotification(this, m_context, number);
}
