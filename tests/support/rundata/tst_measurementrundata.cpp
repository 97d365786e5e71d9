/*
 * Tests the run-data program end to end. initTestCase runs scripts/prepare-run-data and then the
 * program once into a temporary folder, and each test copies that folder into its own TestSysroot.
 * The tests then read back the scene, the method database, the IPM, the run counter and the GUI
 * settings through KT7Settings, as the instrument program would. The rewrite test and the
 * data-driven access-control test run the program again over a prepared folder to check what it
 * keeps. Child processes run with merged output, and that output becomes the failure message.
 */
#include <QtTest>

#include <QProcess>
#include <QTemporaryDir>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <opencv2/core.hpp>

#include "common/guisettings.h"
#include "common/instrumentrunnumber.h"
#include "common/kt7settings.h"
#include "common/settingsdevice.h"
#include "datahandling/database/databasemethod.h"
#include "simulation/scenedescription.h"
#include "simulation/scenerenderer.h"
#include "tests/support/measurement/referencemeasurement.h"
#include "tests/support/rundata/measurementrundata.h"
#include "tests/support/testsysroot.h"

using KT7Test::ReferenceMeasurement;

namespace {

// Runs a program to its end; its exit code, or -1.
int run(const QString& program, const QStringList& arguments, QByteArray* output = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // A timeout after two minutes or a crash gives -1. A normal end returns its own exit code, so
    // callers can tell the usage error (2) from a failed write (1).
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    // The output is read only after the process has ended, so it holds everything the program
    // printed.
    if (output)
        *output = process.readAll();
    return process.exitCode();
}

// The data folder as scripts/prepare-run-data leaves it, then the program.
bool prepare(const QString& folder, QByteArray* output)
{
    // The && stops at a failed script and leaves the script's output in output. Otherwise output
    // ends up holding the program's output.
    return run(QStringLiteral(KT7_SOURCE_DIR "/scripts/prepare-run-data"), {folder}, output) == 0
           && run(QStringLiteral(KT7_MEASUREMENT_DATA), {folder}, output) == 0;
}

void loadSettings(const KT7Test::TestSysroot& root, KT7Settings& settings)
{
    // Reading back needs only the filepath.ini path, so the other three arguments are left empty.
    settings.init(root.root() + QStringLiteral("/filepath.ini"), QString(), QString(), QString());
}

} // namespace

// What the desktop run gets to measure with: written by the program that
// scripts/prepare-run-data calls, read back as the instrument program reads it.
class TestMeasurementRunData : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void drawerHoldsTheReferenceCassette();
    void methodAndIpmAreStored();
    void writingAgainKeepsOneMethod();
    void userAccessControl_data();
    void userAccessControl();
    void folderIsNeeded();

private:
    // A fresh folder as prepare leaves it: a copy of one prepared at the start
    // (no path in it names its folder), since each prepare makes a key pair
    // and runs the sanitized program.
    bool prepared(const KT7Test::TestSysroot& root, QByteArray* output)
    {
        // cp -a keeps modes and times, and the trailing "/." copies the folder's contents, hidden
        // files included, into the root rather than into a subfolder.
        return run(QStringLiteral("cp"), {QStringLiteral("-a"), m_prepared.path() + QStringLiteral("/."), root.root()},
                   output) == 0;
    }

    QTemporaryDir m_prepared;
};

void TestMeasurementRunData::initTestCase()
{
    QVERIFY(m_prepared.isValid());
    QByteArray output;
    // Every later test copies this folder, so a failure here stops them all and shows the output
    // of the script or the program.
    QVERIFY2(prepare(m_prepared.path(), &output), output.constData());
}

void TestMeasurementRunData::drawerHoldsTheReferenceCassette()
{
    KT7Test::TestSysroot root;
    QByteArray output;
    QVERIFY2(prepared(root, &output), output.constData());
    Simulation::CassetteScene scene = Simulation::CassetteScene::instrument();
    // read fills in the scene passed to it from the description file at the simulated drawer's
    // path.
    QVERIFY(Simulation::SceneDescription::read(Simulation::SceneDescription::path(), scene));
    // The simulated camera sees, pixel for pixel, what the measurement tests measure.
    const cv::Mat described = Simulation::SceneRenderer::reflectance(scene);
    const cv::Mat reference = Simulation::SceneRenderer::reflectance(ReferenceMeasurement::scene());
    QCOMPARE(described.size(), reference.size());
    // NORM_INF is the largest difference at any single pixel, so 0.0 means every pixel matches
    // exactly.
    QCOMPARE(cv::norm(described, reference, cv::NORM_INF), 0.0);
}

void TestMeasurementRunData::methodAndIpmAreStored()
{
    KT7Test::TestSysroot root;
    QByteArray output;
    QVERIFY2(prepared(root, &output), output.constData());
    KT7Settings settings;
    loadSettings(root, settings);
    const SettingsDevice* device = settings.settingsDevice();
    QVERIFY(device);

    DataBaseMethod methods;
    QVERIFY(methods.initializeMethod(device->methodPath(), "test", device->getMethodMaxCount()));
    Method stored;
    // The stored method is looked up by the reference lot and product.
    QVERIFY(methods.methodFromDb(ReferenceMeasurement::Lot, ReferenceMeasurement::Product, stored));
    const Method expected = ReferenceMeasurement::method(KT7Test::MeasurementRunData::IncubationSeconds);
    QCOMPARE(stored.methodInfo().methodName(), expected.methodInfo().methodName());
    QCOMPARE(stored.sampleList().size(), 1);
    QCOMPARE(stored.sampleList().first().sampleName(), ReferenceMeasurement::SampleName);
    // The sample carries IncubationSeconds (10), the value the program passed to
    // ReferenceMeasurement::method.
    QCOMPARE(stored.sampleList().first().incuTime(), KT7Test::MeasurementRunData::IncubationSeconds);
    QCOMPARE(stored.parameterList().size(), expected.parameterList().size());
    QCOMPARE(stored.finalEvaluationMatrix().size(), expected.finalEvaluationMatrix().size());

    // Runs get numbers.
    QVERIFY(settings.runnumber()->runnumber() >= 0);

    // The IPM file is named after the sample with ".ipm" in the method folder, and its bytes must
    // equal the reference IPM.
    QFile ipm(QDir(device->folderMethod()).filePath(ReferenceMeasurement::SampleName + ".ipm"));
    QVERIFY(ipm.open(QIODevice::ReadOnly));
    QCOMPARE(ipm.readAll(), ReferenceMeasurement::ipm());
}

void TestMeasurementRunData::writingAgainKeepsOneMethod()
{
    KT7Test::TestSysroot root;
    QByteArray output;
    QVERIFY2(prepared(root, &output), output.constData());
    {
        KT7Settings settings;
        loadSettings(root, settings);
        // The counter is set to 41 in a scope of its own, so this settings object is gone before
        // the folder is prepared again.
        QVERIFY(settings.runnumber()->setRunnumber(41));
    }
    // The full prepare runs again over the filled folder, script included.
    QVERIFY2(prepare(root.root(), &output), output.constData());
    KT7Settings settings;
    loadSettings(root, settings);
    // The counter goes on where it was.
    QCOMPARE(settings.runnumber()->runnumber(), 41);
    {
        // The braces destroy the database and query handles before removeDatabase, which Qt
        // expects of a connection that is to be removed.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "count");
        db.setDatabaseName(settings.settingsDevice()->methodPath());
        QVERIFY(db.open());
        QSqlQuery query("SELECT COUNT(*) FROM methodlist", db);
        QVERIFY(query.next());
        // Exactly one row is expected, so storing the same method again must not add a second
        // entry.
        QCOMPARE(query.value(0).toInt(), 1);
    }
    QSqlDatabase::removeDatabase("count");
    // Likewise, exactly one IPM file is expected after the second prepare.
    QCOMPARE(QDir(settings.settingsDevice()->folderMethod()).entryList({"*.ipm"}, QDir::Files).size(), 1);
}

void TestMeasurementRunData::userAccessControl_data()
{
    QTest::addColumn<bool>("chosenBefore");
    QTest::addColumn<bool>("uac");
    // On a first run access control is switched on, and a false written before the program runs
    // stays false.
    QTest::newRow("first run: on") << false << true;
    QTest::newRow("switched off before: stays off") << true << false;
}

void TestMeasurementRunData::userAccessControl()
{
    QFETCH(bool, chosenBefore);
    QFETCH(bool, uac);
    KT7Test::TestSysroot root;
    QByteArray output;
    QVERIFY2(prepared(root, &output), output.constData());
    {
        KT7Settings settings;
        loadSettings(root, settings);
        if (chosenBefore)
            settings.guiSettings()->setUacActive(false);
    }
    // Only the program runs again here, not the script.
    QCOMPARE(run(QStringLiteral(KT7_MEASUREMENT_DATA), {root.root()}, &output), 0);
    KT7Settings settings;
    loadSettings(root, settings);
    QVERIFY(settings.guiSettings()->containsKey("UacActive"));
    QCOMPARE(settings.guiSettings()->isUacActive(), uac);
}

void TestMeasurementRunData::folderIsNeeded()
{
    QByteArray output;
    // Without a folder the program prints its usage and exits with 2 before it sets KT7_SYSROOT.
    QCOMPARE(run(QStringLiteral(KT7_MEASUREMENT_DATA), {}, &output), 2);
    QVERIFY(output.contains("usage"));
}

QTEST_GUILESS_MAIN(TestMeasurementRunData)
#include "tst_measurementrundata.moc"
