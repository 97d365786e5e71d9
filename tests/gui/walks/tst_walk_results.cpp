/*
 * Drives the stored-results screens end to end. Three runs are written straight into the result
 * database, then the walk logs in, searches them, selects two, saves those two onto a faked USB
 * stick and prints their labels. Each step is a member whose first failed check returns from that
 * member only, so steps() tests QTest::currentTestFailed() between calls. The stick fake lives on
 * results()'s stack and is reached through m_stick, which is valid only while results() runs.
 * Screens are awaited by name, controls are found by object name through the ScreenDriver, and
 * walk.shot() records each state reached.
 */
#include <QtTest>

#include <QDir>
#include <QQuickItem>

#include "common/contextbase.h"
#include "common/kt7settings.h"
#include "common/servicecollectionbase.h"
#include "common/settingsdevice.h"
#include "datahandling/database/databaseresult.h"
#include "gui/controller/screencontroller.h"
#include "gui/shell/notificationviewmodel.h"
#include "tests/gui/walks/walkkit.h"
#include "tests/support/resultfixture/resultfixture.h"
#include "tests/support/statewait.h"
#include "tests/support/testsysroot.h"
#include "tests/support/usbstickfake.h"

using KT7Test::ScreenDriver;
using KT7Test::UsbStickFake;
using KT7Test::Walk;

namespace {

// Notification ids, matched in closeNotification against the id of the overlay that is shown.
const int kSaved = 3003;
const int kPrinted = 3002;

// Three stored runs; the search "ward" finds the first two.
const struct
{
    // Fixture run to load; each run is stored with the sample id beside it.
    int runNo;
    // Set as the run's test sample id. The results file on the stick must hold the first two ids
    // and not ICU-7.
    const char* sampleId;
} kStoredRuns[] = {{1, "WARD-A1"}, {2, "WARD-A2"}, {3, "ICU-7"}};

// Returns the inner text item a field exposes under the object name "input", or null for a null
// field.
QQuickItem* input(QQuickItem* field)
{
    return field ? ScreenDriver::child(field, "input") : nullptr;
}

} // namespace

// The stored results as a newcomer uses them: found by a search typed on the
// keyboard, two chosen by a long press, saved onto a USB stick that is only
// plugged in once the data transfer screen asks for it, then printed.
class TestWalkResults : public QObject
{
    Q_OBJECT

private slots:
    void results();

private:
    void steps(Walk& walk);
    void logIn(Walk& walk);
    void searchAndSelectTwo(Walk& walk);
    void saveOnStick(Walk& walk);
    void printTwo(Walk& walk);
    void closeNotification(Walk& walk, int id);
    // Long press on the first tile, a tap on the second.
    void selectTwo(Walk& walk);

    // Points at the stick fake on results()'s stack; set before KT7_WALK so the steps can plug and
    // pull it.
    UsbStickFake* m_stick = nullptr;
};

void TestWalkResults::results()
{
    Walk walk("results");
    // blkid answers from the fake from the start, with no stick plugged in.
    UsbStickFake stick(walk.tools(), walk.sysroot());
    // Stored before the walk runs, since saveOnStick and steps reach the fake only through this
    // pointer.
    m_stick = &stick;
    // The printer must be present before the walk, because printTwo counts the PNG labels it
    // leaves in the sysroot.
    QVERIFY(walk.plugLabelPrinter());
    KT7_WALK(walk, [this, &walk] { steps(walk); });
}

void TestWalkResults::steps(Walk& walk)
{
    // The runs go in through DataBaseResult before login, so the results screen already lists all
    // three when it opens.
    DataBaseResult* db = walk.context().services()->databaseResult();
    for (const auto& stored : kStoredRuns) {
        RunInfo run = KT7Test::fixtureRun(stored.runNo);
        // The fixture's own sample id is replaced, so the search and the saved file depend only on
        // kStoredRuns.
        run.runData()->setTestSampleId(QString::fromLatin1(stored.sampleId));
        QVERIFY(db->resultToDb(run));
    }
    logIn(walk);
    // A QVERIFY inside a helper leaves only that helper, so each later step is skipped here once
    // one has failed.
    if (QTest::currentTestFailed())
        return;
    searchAndSelectTwo(walk);
    if (QTest::currentTestFailed())
        return;
    saveOnStick(walk);
    if (QTest::currentTestFailed())
        return;
    printTwo(walk);
}

void TestWalkResults::logIn(Walk& walk)
{
    QVERIFY2(walk.waitFor("Login"), qPrintable(walk.problem()));
    ScreenDriver& driver = walk.driver();
    // The user id comes prefilled as ADMIN; only the password is typed.
    QCOMPARE(input(KT7_FIND(driver, "userIdField"))->property("text").toString(), QStringLiteral("ADMIN"));
    QQuickItem* password = KT7_FIND(driver, "passwordField");
    QVERIFY(password);
    driver.tap(password);
    // Typing starts only once the inner input holds focus, so the keystrokes land in the password.
    QTRY_VERIFY_WITH_TIMEOUT(input(password)->hasActiveFocus(), KT7Test::kStateWaitMs);
    QVERIFY2(driver.type(walk.context().services()->settings()->settingsDevice()->getDefaultAdminPassword()),
             qPrintable(driver.problem()));
    driver.tap(KT7_FIND(driver, "confirmButton"));
    QVERIFY2(walk.waitFor("Home"), qPrintable(walk.problem()));
    QVERIFY2(walk.shot(), qPrintable(walk.problem()));
}

void TestWalkResults::searchAndSelectTwo(Walk& walk)
{
    ScreenDriver& driver = walk.driver();
    driver.tap(KT7_FIND(driver, "resultsButton"));
    QVERIFY2(walk.waitFor("ReviewResult"), qPrintable(walk.problem()));
    // The three runs share their time: they stand in the order they were stored.
    QTRY_VERIFY_WITH_TIMEOUT(driver.find("resultTile2"), KT7Test::kStateWaitMs);
    QVERIFY2(walk.shot(), qPrintable(walk.problem()));

    QQuickItem* search = KT7_FIND(driver, "searchField");
    QVERIFY(search);
    driver.tap(search);
    QTRY_VERIFY_WITH_TIMEOUT(driver.find("keyboard"), KT7Test::kStateWaitMs);
    QVERIFY2(driver.type("ward"), qPrintable(driver.problem()));
    // Compared in lower case, so the check does not depend on the case the keyboard produced.
    QCOMPARE(input(search)->property("text").toString().toLower(), QStringLiteral("ward"));
    QVERIFY2(walk.shot(), qPrintable(walk.problem()));
    driver.tap(KT7_FIND(driver, "continueButton"));
    QTRY_VERIFY_WITH_TIMEOUT(driver.find("resultTile1"), KT7Test::kStateWaitMs);
    // Tile 1 present and tile 2 absent means the search left two tiles, indices 0 and 1.
    QVERIFY(!ScreenDriver::child(driver.screen(), "resultTile2"));
    QVERIFY2(walk.shot(), qPrintable(walk.problem()));

    selectTwo(walk);
}

void TestWalkResults::selectTwo(Walk& walk)
{
    ScreenDriver& driver = walk.driver();
    // The long press starts selection mode, which the appearing save button shows.
    driver.hold(KT7_FIND(driver, "resultTile0"));
    QTRY_VERIFY_WITH_TIMEOUT(driver.find("saveButton"), KT7Test::kStateWaitMs);
    driver.tap(KT7_FIND(driver, "resultTile1"));
    // The save button may appear before it is enabled; the wait lasts until two tiles are chosen.
    QTRY_VERIFY_WITH_TIMEOUT(driver.find("saveButton")->isEnabled(), KT7Test::kStateWaitMs);
    // With both listed tiles chosen, the select-all control offers to unselect them.
    QTRY_COMPARE_WITH_TIMEOUT(driver.find("selectAllButton")->property("text").toString(),
                              QStringLiteral("Unselect All"),
                              KT7Test::kStateWaitMs);
    QVERIFY2(walk.shot(), qPrintable(walk.problem()));
}

void TestWalkResults::saveOnStick(Walk& walk)
{
    ScreenDriver& driver = walk.driver();
    driver.tap(KT7_FIND(driver, "saveButton"));
    QVERIFY2(walk.waitFor("ConnectStatus"), qPrintable(walk.problem()));
    // No stick yet: the screen keeps asking for one.
    const auto line1 = [&driver] {
        QQuickItem* line = ScreenDriver::child(driver.screen(), "line1");
        return line ? line->property("text").toString() : QString();
    };
    QObject* transfer = driver.screen()->property("viewModel").value<QObject*>();
    QVERIFY(transfer);
    // Progress must reach 20 percent first, so the INSERT prompt is checked only once the transfer
    // waits for a stick.
    QTRY_VERIFY_WITH_TIMEOUT(transfer->property("progressInPercent").toInt() >= 20, KT7Test::kStateWaitMs);
    QCOMPARE(line1(), QStringLiteral("INSERT"));
    QVERIFY2(walk.shot(), qPrintable(walk.problem()));

    // The stick is plugged only now, and line1 must then switch to RECOGNIZED.
    m_stick->insert();
    QTRY_COMPARE_WITH_TIMEOUT(line1(), QStringLiteral("RECOGNIZED"), KT7Test::kStateWaitMs);
    QVERIFY2(walk.shot(), qPrintable(walk.problem()));
    closeNotification(walk, kSaved);
    if (QTest::currentTestFailed())
        return;

    // Both files, of the two chosen runs, one stamp; the stick unmounted.
    QStringList files = m_stick->files();
    // Sorting puts "rawdata_" before "results_", so index 0 is the raw data and index 1 the
    // results.
    files.sort();
    QCOMPARE(files.size(), 2);
    QVERIFY2(files.at(0).startsWith("rawdata_") && files.at(1).startsWith("results_"), qPrintable(files.join(' ')));
    // Both prefixes are eight characters long, so mid(8) drops them and compares the rest;
    // "rawdata_X" and "results_X" both give "X".
    QCOMPARE(files.at(0).mid(8), files.at(1).mid(8));
    const QByteArray results = m_stick->read(files.at(1));
    QVERIFY(results.contains("WARD-A1") && results.contains("WARD-A2"));
    QVERIFY(!results.contains("ICU-7"));
    // The save must unmount the stick on its own before the fake pulls it.
    QVERIFY(!m_stick->mounted());
    m_stick->pull();

    // Back on the list, still searched.
    QVERIFY2(walk.waitFor("ReviewResult"), qPrintable(walk.problem()));
    QTRY_VERIFY_WITH_TIMEOUT(driver.find("resultTile1"), KT7Test::kStateWaitMs);
    QVERIFY(!ScreenDriver::child(driver.screen(), "resultTile2"));
    QVERIFY2(walk.shot(), qPrintable(walk.problem()));
}

void TestWalkResults::printTwo(Walk& walk)
{
    ScreenDriver& driver = walk.driver();
    // The two tiles are selected again with the same long press and tap before printing.
    selectTwo(walk);
    if (QTest::currentTestFailed())
        return;
    driver.tap(KT7_FIND(driver, "printButton"));
    QVERIFY2(walk.waitFor("Result"), qPrintable(walk.problem()));
    QVERIFY2(walk.shot(), qPrintable(walk.problem()));
    closeNotification(walk, kPrinted);
    if (QTest::currentTestFailed())
        return;
    const QDir labels(walk.sysroot().path("/media/sdcard/kt/labels"));
    // One PNG label per chosen run is expected in the sysroot's label folder.
    QCOMPARE(labels.entryList({"*.png"}, QDir::Files).size(), 2);
}

void TestWalkResults::closeNotification(Walk& walk, int id)
{
    QVERIFY2(walk.waitFor("Notification"), qPrintable(walk.problem()));
    // Checks which notification is shown before closing it, then taps close; the caller waits for
    // the next screen.
    QCOMPARE(walk.parts().controller.getNotificationViewModel()->getId(), id);
    QVERIFY2(walk.shot(), qPrintable(walk.problem()));
    walk.driver().tap(KT7_FIND(walk.driver(), "closeButton"));
}

// The program makes its own application object.
int main(int argc, char** argv)
{
    TestWalkResults test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_walk_results.moc"
