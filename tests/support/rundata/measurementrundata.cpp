/*
 * Builds the data a desktop run measures with, under the sysroot, in a fixed order: it loads the
 * settings from filepath.ini there, writes the reference cassette's scene description, saves the
 * IPM, stores the method, makes sure a run counter exists and finally sets user access control if
 * the GUI settings lack the key. Each step returns through fail() at its first failure, so the
 * parts after it are not written. Every path comes from the loaded settings, so each file lands
 * where that filepath.ini names it.
 */
#include "tests/support/rundata/measurementrundata.h"

#include <QDir>
#include <QFileInfo>

#include "camera/settingscontroller.h"
#include "common/guisettings.h"
#include "common/instrumentrunnumber.h"
#include "common/kt7settings.h"
#include "common/settingsdevice.h"
#include "common/systempath.h"
#include "datahandling/database/databasemethod.h"
#include "imageprocessingworkflow/commands/ipmstore.h"
#include "simulation/scenedescription.h"
#include "tests/support/measurement/referencemeasurement.h"
#include "tests/support/stubservicecollection.h"

namespace KT7Test {

namespace {

// As the instrument program starts its settings.
const char kVersion[] = "1.2.0";
const char kModuleId[] = "XERA16-SF-0002";

// Stores the reason only when the caller gave a place for it, and always yields false so callers
// can return the result directly.
bool fail(QString* problem, const QString& reason)
{
    if (problem)
        *problem = reason;
    return false;
}

} // namespace

bool MeasurementRunData::write(QString* problem)
{
    const QString root = Kt7Util::SystemPath::sysroot();
    if (root.isEmpty())
        return fail(problem, QStringLiteral("KT7_SYSROOT is not set"));
    KT7Settings settings;
    settings.init(QDir(root).filePath(QStringLiteral("filepath.ini")), QString::fromLatin1(kVersion),
                  QString::fromLatin1(kModuleId), QDir(root).filePath(QStringLiteral("opt/Device/isw/bin")));
    SettingsDevice* device = settings.settingsDevice();
    if (!device || !settings.guiSettings())
        return fail(problem, QStringLiteral("the settings could not be loaded"));

    const QString scene = Simulation::SceneDescription::path();
    // mkpath also succeeds when the folder already exists, so writing into a filled folder passes
    // this step too.
    if (!QDir().mkpath(QFileInfo(scene).absolutePath())
        || !Simulation::SceneDescription::write(scene, ReferenceMeasurement::scene()))
        return fail(problem, QStringLiteral("the cassette could not be described in ") + scene);

    StubServiceCollection services(&settings);
    // The IPM store reaches its services through the controller singleton, so the stub services
    // are installed just for the save and removed again before the local object is destroyed at
    // return.
    KT7ImgProcWorkflow::SettingsController::instance()->setServiceCollectionBase(&services);
    const bool ipm = QDir().mkpath(device->folderMethod())
                     && KT7ImgProcWorkflow::IpmStore::save(ReferenceMeasurement::SampleName, ReferenceMeasurement::ipm());
    KT7ImgProcWorkflow::SettingsController::instance()->setServiceCollectionBase(nullptr);
    if (!ipm)
        return fail(problem, QStringLiteral("the IPM could not be saved in ") + device->folderMethod());

    bool stored = false;
    {
        // The braces end the database object's life right after the store, and only the result is
        // kept.
        DataBaseMethod methods;
        stored = QDir().mkpath(QFileInfo(device->methodPath()).absolutePath())
                 && methods.initializeMethod(device->methodPath(), QStringLiteral("kt7-measurement-data"),
                                             device->getMethodMaxCount())
                 && methods.methodToDb(ReferenceMeasurement::method(IncubationSeconds), true, false);
    }
    if (!stored)
        return fail(problem, QStringLiteral("the method could not be stored in ") + device->methodPath());

    // The instrument's factory data hold the run counter; a run without it is refused.
    InstrumentRunnumber* counter = settings.runnumber();
    // A negative number counts as no counter yet, and it is then created at 0. An existing counter
    // keeps its value, so writing again does not reset it.
    if (!counter || (counter->runnumber() < 0 && !counter->create(0)))
        return fail(problem, QStringLiteral("the run counter could not be made"));

    // Only a missing key is set, so an earlier choice survives a rewrite, even when it is false.
    if (!settings.guiSettings()->containsKey(QStringLiteral("UacActive")))
        settings.guiSettings()->setUacActive(true);
    return true;
}

} // namespace KT7Test
