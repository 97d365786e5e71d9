#include <QtTest>

#include <QDir>
#include <QFileInfo>
#include <QQuickItem>

#include "common/contextbase.h"
#include "common/kt7settings.h"
#include "common/servicecollectionbase.h"
#include "common/settingsdevice.h"
#include "datahandling/database/databasemethod.h"
#include "datahandling/model/method.h"
#include "gui/controller/screencontroller.h"
#include "gui/shell/notificationviewmodel.h"
#include "simulation/scenedescription.h"
#include "tests/gui/walks/walkkit.h"
#include "tests/support/codetext/codetextgenerator.h"
#include "tests/support/measurement/instrumentipm.h"
#include "tests/support/statewait.h"

using KT7Test::InstrumentIpm;
using KT7Test::ScreenDriver;
using KT7Test::Walk;

namespace {

const int kCancelRun = 2013;
const int kTestStored = 3001;
// The test the card in the drawer carries.
const QString kCardProduct = QStringLiteral("P-100");
const QString kCardLot = QStringLiteral("L-7");

// A method card in the simulated drawer, as the run data describe it.
bool putCardInDrawer()
{
    using Gen = KT7Test::CodeTextGenerator;
    const QString ipm = InstrumentIpm::sampleIpm(QStringLiteral("Serum"), {QStringLiteral("roi-1")});
    const QString path = Simulation::SceneDescription::path();
    return QDir().mkpath(QFileInfo(path).absolutePath())
           && Simulation::SceneDescription::write(
               path, InstrumentIpm::cardWith(InstrumentIpm::packedCard({Gen::method(), Gen::ipm(ipm)})));
}

} // namespace

// The test catalogue as a newcomer meets it, a method card lying in the
// drawer: a stored test chosen for a measurement by product and lot, on to
// the sample id and back home; then a new test read from the card, which
// the selection takes at once.
class TestWalkTests : public QObject
{
    Q_OBJECT

private slots:
    void tests();

private:
    void steps(Walk& walk);
    void logIn(Walk& walk);
    // Taps the named control and waits for the screen it leads to, pictured.
    void tapTo(Walk& walk, const QString& control, const QString& screen);
    // From the sample id screen home: held back, and the run cancelled.
    void cancelToHome(Walk& walk);
};

void TestWalkTests::tests()
{
    Walk walk("tests");
    // From the start: the start-up check passes with the card in the drawer.
    QVERIFY(putCardInDrawer());
    KT7_WALK(walk, [this, &walk] { steps(walk); });
}

void TestWalkTests::steps(Walk& walk)
{
    QVERIFY2(walk.storeTests(), qPrintable(walk.problem()));
    logIn(walk);
    if (QTest::currentTestFailed())
        return;

    // START: one tile per product, then the lots of the one touched.
    tapTo(walk, "startButton", "SelectTest");
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(KT7Test::shownProperty(walk.driver(), "productTile1", "name").toString(), QStringLiteral("HBA2"));
    KT7_TAP(walk.driver(), "productTile1");
    QTRY_VERIFY_WITH_TIMEOUT(walk.driver().find("lotTile0"), KT7Test::kStateWaitMs);
    QCOMPARE(KT7Test::shownProperty(walk.driver(), "lotTile0", "name").toString(), QStringLiteral("L-200"));
    QVERIFY(!walk.driver().find("lotTile1"));
    QVERIFY2(walk.shot(), qPrintable(walk.problem()));

    // The lot: the sample id screen names the test chosen.
    tapTo(walk, "lotTile0", "Patient ID");
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(KT7Test::shownProperty(walk.driver(), "lotLine", "text").toString(), QStringLiteral("LOT-ID: L-200"));
    cancelToHome(walk);
    if (QTest::currentTestFailed())
        return;

    // A new test: the card is read, its test stored and chosen without a tap.
    tapTo(walk, "startButton", "SelectTest");
    tapTo(walk, "newTestButton", "ReadBarcode");
    if (QTest::currentTestFailed())
        return;
    KT7_TAP(walk.driver(), "readButton");
    QVERIFY2(walk.waitFor("Notification"), qPrintable(walk.problem()));
    QCOMPARE(walk.parts().controller.getNotificationViewModel()->getId(), kTestStored);
    QVERIFY2(walk.shot(), qPrintable(walk.problem()));
    Method stored;
    QVERIFY(walk.context().services()->databaseMethod()->methodFromDb(kCardLot, kCardProduct, stored));
    QCOMPARE(stored.methodInfo().methodName(), QStringLiteral("CRP"));
    tapTo(walk, "closeButton", "Patient ID");
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(KT7Test::shownProperty(walk.driver(), "productLine", "text").toString(), "Product ID: " + kCardProduct);
    QCOMPARE(KT7Test::shownProperty(walk.driver(), "lotLine", "text").toString(), "LOT-ID: " + kCardLot);
    cancelToHome(walk);
}

void TestWalkTests::logIn(Walk& walk)
{
    ScreenDriver& driver = walk.driver();
    QVERIFY2(walk.waitFor("Login"), qPrintable(walk.problem()));
    QQuickItem* password = KT7_FIND(driver, "passwordField");
    QVERIFY(password);
    driver.tap(password);
    QTRY_VERIFY_WITH_TIMEOUT(ScreenDriver::child(password, "input")->hasActiveFocus(), KT7Test::kStateWaitMs);
    QVERIFY2(driver.type(walk.context().services()->settings()->settingsDevice()->getDefaultAdminPassword()),
             qPrintable(driver.problem()));
    tapTo(walk, "confirmButton", "Home");
}

void TestWalkTests::tapTo(Walk& walk, const QString& control, const QString& screen)
{
    if (QTest::currentTestFailed())
        return;
    KT7_TAP(walk.driver(), control);
    QVERIFY2(walk.waitFor(screen), qPrintable(walk.problem()));
    QVERIFY2(walk.shot(), qPrintable(walk.problem()));
}

void TestWalkTests::cancelToHome(Walk& walk)
{
    QQuickItem* back = KT7_FIND(walk.driver(), "backButton");
    QVERIFY(back);
    walk.driver().hold(back);
    QVERIFY2(walk.waitFor("Notification"), qPrintable(walk.problem()));
    QCOMPARE(walk.parts().controller.getNotificationViewModel()->getId(), kCancelRun);
    QVERIFY2(walk.shot(), qPrintable(walk.problem()));
    tapTo(walk, "yesButton", "Home");
}

// The program makes its own application object.
int main(int argc, char** argv)
{
    TestWalkTests test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_walk_tests.moc"
