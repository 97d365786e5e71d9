/*
 * Checks that the process-wide SettingsController hands out the settings objects owned by
 * whichever service collection it was last given. QtTest runs private slots in declaration order,
 * so the null-state check sees the singleton before any other test touches it. The second test
 * builds a temporary sysroot, fake tools and a KT7Settings, and wraps them in a stub collection.
 * It then checks that each accessor returns the very pointer held in that settings tree. Finally
 * it swaps in an empty collection and then nullptr.
 */
#include <QtTest>

#include "camera/settingscontroller.h"
#include "common/hardwaresettings.h"
#include "common/kt7settings.h"
#include "tests/support/faketools.h"
#include "tests/support/stubservicecollection.h"
#include "tests/support/testsysroot.h"

using KT7ImgProcWorkflow::SettingsController;

class TestSettingsController : public QObject
{
    Q_OBJECT
private slots:
    void nullBeforeTheCollectionIsSet();
    void servesTheCollectionsSettings();
};

void TestSettingsController::nullBeforeTheCollectionIsSet()
{
    // Must run first: the controller is process-wide.
    const SettingsController* controller = SettingsController::instance();
    // Two calls return the same object, so any collection set in one test function stays visible
    // in the next.
    QCOMPARE(SettingsController::instance(), controller);
    QVERIFY(!controller->serviceCollectionBase());
    QVERIFY(!controller->filePathSettings());
    QVERIFY(!controller->cameraSettings());
    QVERIFY(!controller->imageProcessingSettings());
    QVERIFY(!controller->calibrationSettings());
    QVERIFY(!controller->settingsLighting());
    QVERIFY(!controller->deviceSettings());
    QVERIFY(!controller->systemSettings());
}

void TestSettingsController::servesTheCollectionsSettings()
{
    KT7Test::TestSysroot root;
    QVERIFY(root.isValid());
    // The system settings run "cat" and "uname" while loading.
    KT7Test::FakeTools tools(KT7Test::FakeTools::destructiveTools() << QStringLiteral("cat")
                                                                    << QStringLiteral("uname"));
    QVERIFY(tools.isValid());
    KT7Settings settings;
    // Points the settings at the file-path ini inside the temporary sysroot rather than at the
    // absolute path; the other arguments are passed through as given.
    settings.init(root.path(QStringLiteral("/opt/Device/isw/settings/filepath.ini")),
                  QStringLiteral("1.2.0.16677"), QStringLiteral("XERA16-SF-0002"),
                  QStringLiteral("/opt/Device/isw/bin"));
    // Both settings and collection live on this stack frame, which is why the controller is reset
    // to nullptr before the function returns.
    KT7Test::StubServiceCollection collection(&settings);

    SettingsController* controller = SettingsController::instance();
    controller->setServiceCollectionBase(&collection);

    const HardwareSettings* hardware = settings.hardwareSettings();
    QVERIFY(hardware);
    QCOMPARE(controller->serviceCollectionBase(), &collection);
    // These are pointer-identity checks: the controller must forward the objects inside the
    // settings tree, not copies of them.
    QCOMPARE(controller->filePathSettings(), settings.settingsFilePath());
    QCOMPARE(controller->cameraSettings(), hardware->settingsCamera());
    QCOMPARE(controller->imageProcessingSettings(), hardware->settingsImageProcessing());
    QCOMPARE(controller->calibrationSettings(), hardware->settingsCalibration());
    QCOMPARE(controller->settingsLighting(), hardware->settingsLighting());
    QCOMPARE(controller->deviceSettings(), settings.settingsDevice());
    QCOMPARE(controller->systemSettings(), settings.settingsSystem());
    // A null-to-null match would pass the comparisons above, so each forwarded pointer is also
    // required to be non-null.
    for (const void* object : {static_cast<const void*>(controller->filePathSettings()),
                               static_cast<const void*>(controller->cameraSettings()),
                               static_cast<const void*>(controller->imageProcessingSettings()),
                               static_cast<const void*>(controller->calibrationSettings()),
                               static_cast<const void*>(controller->settingsLighting()),
                               static_cast<const void*>(controller->deviceSettings()),
                               static_cast<const void*>(controller->systemSettings())})
        QVERIFY(object);

    // A collection without settings clears what was cached instead of keeping stale pointers.
    KT7Test::StubServiceCollection empty;
    controller->setServiceCollectionBase(&empty);
    QVERIFY(!controller->cameraSettings());
    QVERIFY(!controller->filePathSettings());
    // Leaves the singleton without a pointer to the stack-local collections, which are destroyed
    // when this function returns.
    controller->setServiceCollectionBase(nullptr);
}

QTEST_GUILESS_MAIN(TestSettingsController)
#include "tst_settingscontroller.moc"
