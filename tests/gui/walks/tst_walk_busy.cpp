/*
 * Drives the app through login, product and lot choice and patient ID entry to the cassette
 * screen, then holds the camera with a CameraHolder and taps start. The test passes only if all of
 * these hold: the notification with kReaderBusy's id and the header "Reader busy" appears, and the
 * instrument is not measuring. After the hold is released and the overlay closed, the screen must
 * move on, still with no measurement.
 */
#include <QtTest>

#include "common/contextbase.h"
#include "common/instrumentrunnumber.h"
#include "common/instrumentstatus.h"
#include "common/servicecollectionbase.h"
#include "gui/controller/screencontroller.h"
#include "gui/shell/notificationviewmodel.h"
#include "tests/gui/walks/walkkit.h"
#include "tests/support/cameraholder.h"
#include "tests/support/statewait.h"

using KT7Test::CameraHolder;
using KT7Test::Walk;

namespace {

// Id the shown notification must carry once start is tapped with the camera held.
const int kReaderBusy = 2047;

} // namespace

// A test started while a message of the studio software holds the camera:
// the screen says the reader is busy and no run starts.
class TestWalkBusy : public QObject
{
    Q_OBJECT

private slots:
    void busy();

private:
    void steps(Walk& walk);
};

void TestWalkBusy::busy()
{
    Walk walk("busy");
    KT7_WALK(walk, [this, &walk] { steps(walk); });
}

void TestWalkBusy::steps(Walk& walk)
{
    QVERIFY2(walk.storeTests(), qPrintable(walk.problem()));
    // The run data count no runs yet.
    InstrumentRunnumber* runnumber = walk.context().services()->runnumber();
    QVERIFY(runnumber);
    // Passes if a run number already reads zero or more; otherwise creating one at 0 must succeed.
    QVERIFY(runnumber->runnumber() >= 0 || runnumber->create(0));
    QVERIFY2(walk.logIn(), qPrintable(walk.problem()));
    QVERIFY2(walk.tapTo("startButton", "SelectTest"), qPrintable(walk.problem()));
    KT7_TAP(walk.driver(), "productTile0");
    QTRY_VERIFY_WITH_TIMEOUT(walk.driver().find("lotTile0"), KT7Test::kStateWaitMs);
    QVERIFY2(walk.tapTo("lotTile0", "Patient ID"), qPrintable(walk.problem()));
    QVERIFY2(walk.driver().type(QStringLiteral("S-1")), qPrintable(walk.driver().problem()));
    QVERIFY2(walk.tapTo("continueButton", "CassetteInsert"), qPrintable(walk.problem()));

    CameraHolder studio;
    // The hold must be in place before start is tapped, and it stays until all notification checks
    // are done.
    QVERIFY(studio.hold());
    QVERIFY2(walk.tapTo("startButton", "Notification"), qPrintable(walk.problem()));
    const NotificationViewModel* shown = walk.parts().controller.getNotificationViewModel();
    // On a wrong notification the failure message gives its id, header and description.
    QVERIFY2(shown->getId() == kReaderBusy,
             qPrintable(QStringLiteral("%1 %2: %3").arg(shown->getId()).arg(shown->getHeader(), shown->getDescription())));
    QCOMPARE(shown->getHeader(), QStringLiteral("Reader busy"));
    QVERIFY(InstrumentStatus().state() != InstrumentStatus::DeviceMeasuring);
    studio.release();

    KT7_TAP(walk.driver(), "closeButton");
    QTRY_VERIFY_WITH_TIMEOUT(walk.screenName() != QLatin1String("Notification"), KT7Test::kStateWaitMs);
    QVERIFY2(walk.shot(), qPrintable(walk.problem()));
    QVERIFY(InstrumentStatus().state() != InstrumentStatus::DeviceMeasuring);
}

// The program makes its own application object.
int main(int argc, char** argv)
{
    TestWalkBusy test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_walk_busy.moc"
