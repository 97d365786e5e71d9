/*
 * Walks the measuring path on the desktop instrument: login, product and lot selection, a typed
 * sample id, the cassette prompt, incubation, the measurement, the result and its printed label.
 * After that it cancels a second test during its incubation. initTestCase sets
 * KT7_MEASUREMENT_DATA before road() builds the Walk. steps() chains the stages and stops at the
 * first failure. The checks cover the result count in the database, the order of chosen event-log
 * numbers, the label files in the labels folder, and that the newest label matches a grab of the
 * template the result screen fills.
 */
#include <QtTest>

#include <QDir>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QSqlQuery>

#include "common/contextbase.h"
#include "common/instrumentstatus.h"
#include "common/kt7settings.h"
#include "common/servicecollectionbase.h"
#include "common/settingsdevice.h"
#include "common/systempath.h"
#include "datahandling/database/databaseeventlog.h"
#include "datahandling/database/databaseresult.h"
#include "gui/controller/screencontroller.h"
#include "gui/shell/notificationviewmodel.h"
#include "tests/gui/walks/walkkit.h"
#include "tests/support/measurement/referencemeasurement.h"
#include "tests/support/statewait.h"

using KT7Test::ReferenceMeasurement;
using KT7Test::ScreenDriver;
using KT7Test::Walk;

namespace {

// Event-log numbers checked for their order in measureAndPrint; kPrinted also serves as the print
// notification's id.
const int kLoggedIn = 5002;
const int kTestStarted = 5004;
const int kTestFinished = 5005;
const int kPrinted = 3002;
// Id of the notification raised when the running test is closed.
const int kCancelWorkflow = 2013;
// A measurement of the whole frame under the sanitizers on a loaded machine.
const int kMeasurementTimeoutMs = 240000;
// Size the filled template is grabbed at; the label's top-left area of this size is compared with
// the grab, and the rest of the label must be white.
const QSize kTemplateSize(244, 440);

QString textOf(QQuickItem* item)
{
    // Gives an empty string for a missing item, so a comparison fails on the text instead of
    // dereferencing null.
    return item ? item->property("text").toString() : QString();
}

QQuickItem* input(QQuickItem* field)
{
    return field ? ScreenDriver::child(field, "input") : nullptr;
}

// What the walk waited for, or why not: the overlay's notification, if one is shown.
QString problem(Walk& walk)
{
    // The overlay is read in every case, but its details go into the message only while the
    // Notification screen is shown.
    const NotificationViewModel* overlay = walk.parts().controller.getNotificationViewModel();
    if (walk.screenName() != QLatin1String("Notification"))
        return walk.problem();
    // Appends the notification's id, header, description and information to the walk's own problem
    // text.
    return QStringLiteral("%1: notification %2 %3: %4 (%5)")
        .arg(walk.problem())
        .arg(overlay->getId())
        .arg(overlay->getHeader(), overlay->getDescription(), overlay->getInformation());
}

// The numbers of the event log, oldest first.
QList<int> eventLog(ContextBase& context)
{
    QList<int> numbers;
    // Queries through the event-log database's named connection; a failed query returns an empty
    // list, which then fails any comparison.
    QSqlQuery query(QSqlDatabase::database(context.services()->databaseEventLog()->connectionName()));
    if (query.exec(QStringLiteral("SELECT number FROM eventlog ORDER BY id"))) {
        while (query.next())
            numbers << query.value(0).toInt();
    }
    return numbers;
}

// The printed labels, oldest first.
QStringList labels()
{
    QDir folder(Kt7Util::SystemPath::resolve(QStringLiteral("/media/sdcard/kt/labels")));
    // QDir::Time sorts newest first, so Reversed makes the last entry the newest label.
    return folder.entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Time | QDir::Reversed);
}

} // namespace

// The measuring road as an operator walks it on the desktop instrument, whose
// drawer holds the reference cassette of the run data: login, the test, a
// sample id typed, the cassette, the incubation, the result and its label;
// then a second test cancelled during its incubation.
class TestWalkRoad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Creates the Walk, plugs the label printer and runs steps() inside KT7_WALK.
    void road();

private:
    void steps(Walk& walk);
    void logIn(Walk& walk);
    // From home to the running test of a new sample.
    void startTest(Walk& walk, const QString& sampleId);
    void measureAndPrint(Walk& walk);
    void cancelDuringIncubation(Walk& walk);
    // The label holds the filled template's grab, mirrored and turned.
    void labelHoldsTheTurnedTemplate(Walk& walk, const QString& label);
};

void TestWalkRoad::initTestCase()
{
    // The run data get the reference measurement, as scripts/run's do.
    qputenv("KT7_MEASUREMENT_DATA", KT7_MEASUREMENT_DATA);
}

void TestWalkRoad::road()
{
    Walk walk("road");
    QVERIFY(walk.plugLabelPrinter());
    KT7_WALK(walk, [this, &walk] { steps(walk); });
}

void TestWalkRoad::steps(Walk& walk)
{
    logIn(walk);
    if (QTest::currentTestFailed())
        return;
    startTest(walk, "S-001");
    if (QTest::currentTestFailed())
        return;
    measureAndPrint(walk);
    if (QTest::currentTestFailed())
        return;
    cancelDuringIncubation(walk);
}

void TestWalkRoad::logIn(Walk& walk)
{
    QVERIFY2(walk.waitFor("Login"), qPrintable(walk.problem()));
    const QString password = walk.context().services()->settings()->settingsDevice()->getDefaultAdminPassword();
    QQuickItem* field = KT7_FIND(walk.driver(), "passwordField");
    QVERIFY(field);
    walk.driver().tap(field);
    QTRY_VERIFY_WITH_TIMEOUT(input(field)->hasActiveFocus(), KT7Test::kStateWaitMs);
    QVERIFY2(walk.driver().type(password), qPrintable(walk.driver().problem()));
    QVERIFY2(walk.shot(), qPrintable(walk.problem()));
    walk.driver().tap(KT7_FIND(walk.driver(), "confirmButton"));
    QVERIFY2(walk.waitFor("Home"), qPrintable(walk.problem()));
    QVERIFY2(walk.shot(), qPrintable(walk.problem()));
}

void TestWalkRoad::startTest(Walk& walk, const QString& sampleId)
{
    ScreenDriver& driver = walk.driver();
    driver.tap(KT7_FIND(driver, "startButton"));
    QVERIFY2(walk.waitFor("SelectTest"), qPrintable(walk.problem()));
    QVERIFY2(walk.shot(), qPrintable(walk.problem()));
    // The run data hold the one reference test: its product's tile, then its lot's.
    QCOMPARE(KT7Test::shownProperty(driver, "productTile0", "name").toString(), ReferenceMeasurement::Product);
    KT7_TAP(driver, "productTile0");
    QTRY_VERIFY_WITH_TIMEOUT(driver.find("lotTile0"), KT7Test::kStateWaitMs);
    QCOMPARE(KT7Test::shownProperty(driver, "lotTile0", "name").toString(), ReferenceMeasurement::Lot);
    QVERIFY2(walk.shot(), qPrintable(walk.problem()));
    KT7_TAP(driver, "lotTile0");

    QVERIFY2(walk.waitFor("Patient ID"), qPrintable(walk.problem()));
    QCOMPARE(textOf(KT7_FIND(driver, "productLine")), "Product ID: " + ReferenceMeasurement::Product);
    QCOMPARE(textOf(KT7_FIND(driver, "lotLine")), "LOT-ID: " + ReferenceMeasurement::Lot);
    // The sample id is typed without tapping a field; the next check shows it landed in
    // sampleField.
    QVERIFY2(driver.type(sampleId), qPrintable(driver.problem()));
    QCOMPARE(input(KT7_FIND(driver, "sampleField"))->property("text").toString(), sampleId);
    QVERIFY2(walk.shot(), qPrintable(walk.problem()));
    driver.tap(KT7_FIND(driver, "continueButton"));

    QVERIFY2(walk.waitFor("CassetteInsert"), qPrintable(walk.problem()));
    // The test incubates: apply the sample first.
    QVERIFY(textOf(KT7_FIND(driver, "instruction")).startsWith("Apply sample"));
    QVERIFY2(walk.shot(), qPrintable(walk.problem()));
    driver.tap(KT7_FIND(driver, "startButton"));

    // problem(walk) names the notification if one is shown in place of the Test screen.
    QVERIFY2(walk.waitFor("Test"), qPrintable(problem(walk)));
    // Stops on INCUBATION or on leaving the Test screen, so an error ends the wait early; the next
    // check tells the two cases apart.
    QVERIFY2(QTest::qWaitFor([&driver, &walk] {
                 return textOf(driver.find("stateLabel")) == QLatin1String("INCUBATION")
                        || walk.screenName() != QLatin1String("Test");
             }, kMeasurementTimeoutMs),
             "no incubation");
    QVERIFY2(walk.screenName() == QLatin1String("Test"), qPrintable(problem(walk)));
    // The progress text must read minutes and seconds starting at "00:", such as "00:42".
    QVERIFY(textOf(KT7_FIND(driver, "progress")).contains(QRegularExpression("^00:\\d\\d$")));
    QVERIFY2(walk.shot(), qPrintable(walk.problem()));
}

void TestWalkRoad::measureAndPrint(Walk& walk)
{
    ScreenDriver& driver = walk.driver();
    DataBaseResult* results = walk.context().services()->databaseResult();
    // Counted before the run ends, so the check further down shows exactly one result stored by
    // this measurement.
    const int stored = results->resultCount();

    // The whole measurement may take up to kMeasurementTimeoutMs before the screen leaves Test.
    QVERIFY2(QTest::qWaitFor([&walk] { return walk.screenName() != QLatin1String("Test"); }, kMeasurementTimeoutMs),
             "the run did not end");
    QVERIFY2(walk.waitFor("Result"), qPrintable(problem(walk)));
    QCOMPARE(textOf(KT7_FIND(driver, "sampleLine")), QStringLiteral("S-001"));
    QQuickItem* block = KT7_FIND(driver, "result");
    QVERIFY(block);
    QCOMPARE(textOf(ScreenDriver::child(block, "name")), QStringLiteral("Reference"));
    QCOMPARE(textOf(ScreenDriver::child(block, "result")), QStringLiteral("POSITIVE"));
    QStringList shown = driver.shownTexts();
    // Exact texts "T :" and "C :" must be among the shown texts; the failure message lists them
    // all, joined by '|'.
    for (const char* parameter : {"T :", "C :"})
        QVERIFY2(shown.contains(parameter), qPrintable(shown.join('|')));
    QVERIFY2(walk.shot(), qPrintable(walk.problem()));
    QCOMPARE(results->resultCount(), stored + 1);

    const QStringList before = labels();
    driver.tap(KT7_FIND(driver, "printButton"));
    QVERIFY2(walk.waitFor("Notification"), qPrintable(walk.problem()));
    QCOMPARE(walk.parts().controller.getNotificationViewModel()->getId(), kPrinted);
    QVERIFY2(walk.shot(), qPrintable(walk.problem()));
    const QStringList after = labels();
    QCOMPARE(after.size(), before.size() + 1);

    QList<int> road;
    // Keeps only the four numbers of interest, in log order; a repeat of any of them makes the
    // comparison fail.
    for (int number : eventLog(walk.context())) {
        if (number == kLoggedIn || number == kTestStarted || number == kTestFinished || number == kPrinted)
            road << number;
    }
    QCOMPARE(road, (QList<int>{kLoggedIn, kTestStarted, kTestFinished, kPrinted}));

    // Back to the result, where the template is filled as it was printed.
    driver.tap(KT7_FIND(driver, "closeButton"));
    QVERIFY2(walk.waitFor("Result"), qPrintable(walk.problem()));
    // after.last() is the newest label because labels() lists oldest first.
    labelHoldsTheTurnedTemplate(walk, after.last());
}

void TestWalkRoad::labelHoldsTheTurnedTemplate(Walk& walk, const QString& label)
{
    ScreenDriver& driver = walk.driver();
    // The screen fills its template as the print button does, without printing.
    QQuickItem* screen = driver.screen();
    QVariant filledIt;
    // fillTemplate returns a value that must convert to true; invokeMethod fails if the screen has
    // no such method.
    QVERIFY(QMetaObject::invokeMethod(screen, "fillTemplate", Q_RETURN_ARG(QVariant, filledIt)));
    QVERIFY(filledIt.toBool());
    QQuickItem* loader = ScreenDriver::child(screen, "printTemplate");
    QVERIFY(loader);
    // The loader's item is the template that was filled.
    QQuickItem* filled = loader->property("item").value<QQuickItem*>();
    QVERIFY(filled);
    QCOMPARE(filled->property("sampleId").toString(), QStringLiteral("Sample ID: S-001"));
    QSharedPointer<QQuickItemGrabResult> grab = filled->grabToImage(kTemplateSize);
    QVERIFY(grab);
    bool ready = false;
    // grabToImage works asynchronously; the ready signal sets the flag that the next line polls.
    connect(grab.data(), &QQuickItemGrabResult::ready, this, [&ready] { ready = true; });
    QTRY_VERIFY_WITH_TIMEOUT(ready, KT7Test::kStateWaitMs);
    const QImage expected = grab->image();
    const QImage printed(QDir(Kt7Util::SystemPath::resolve("/media/sdcard/kt/labels")).filePath(label));
    QVERIFY(!printed.isNull());
    QVERIFY(printed.width() >= kTemplateSize.width() && printed.height() >= kTemplateSize.height());
    // Each label pixel (x, y) inside the template area is compared with grab pixel (x, 439 - y), a
    // vertical flip: label row 0 against grab row 439.
    for (int y = 0; y < printed.height(); ++y) {
        for (int x = 0; x < printed.width(); ++x) {
            const bool inside = x < kTemplateSize.width() && y < kTemplateSize.height();
            const int want = inside ? qGray(expected.pixel(x, kTemplateSize.height() - 1 - y)) : 255;
            // Grey levels may differ by at most 1; QFAIL stops at the first pixel off by more.
            if (qAbs(qGray(printed.pixel(x, y)) - want) > 1)
                QFAIL(qPrintable(QStringLiteral("label pixel %1,%2").arg(x).arg(y)));
        }
    }
}

void TestWalkRoad::cancelDuringIncubation(Walk& walk)
{
    ScreenDriver& driver = walk.driver();
    DataBaseResult* results = walk.context().services()->databaseResult();
    const int stored = results->resultCount();
    // The back button leads from the finished result to Home.
    driver.tap(KT7_FIND(driver, "backButton"));
    QVERIFY2(walk.waitFor("Home"), qPrintable(walk.problem()));

    // startTest returns with the Test screen in incubation for the second sample.
    startTest(walk, "S-002");
    if (QTest::currentTestFailed())
        return;
    driver.tap(KT7_FIND(driver, "closeButton"));
    QVERIFY2(walk.waitFor("Notification"), qPrintable(walk.problem()));
    QCOMPARE(walk.parts().controller.getNotificationViewModel()->getId(), kCancelWorkflow);
    QVERIFY2(walk.shot(), qPrintable(walk.problem()));
    // Answering yes to the cancel question must lead back to Home.
    driver.tap(KT7_FIND(driver, "yesButton"));
    QVERIFY2(walk.waitFor("Home"), qPrintable(walk.problem()));
    // The stopped run ends without a result.
    KT7_TRY_VERIFY(InstrumentStatus().state() != InstrumentStatus::DeviceMeasuring, kMeasurementTimeoutMs);
    QCOMPARE(results->resultCount(), stored);
    QVERIFY2(walk.shot(), qPrintable(walk.problem()));
}

// The program makes its own application object.
int main(int argc, char** argv)
{
    TestWalkRoad test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_walk_road.moc"
