/*
 * Drives the result review and USB data transfer screens against one context, built once per run
 * with three fixture results stored in its database. The cases that move through the state chart
 * each open a fresh ShellScene, reach a state with walkTo and wait for the named screen. The other
 * cases load a single view model on its own into a ScreenKit and drive it with taps and typed
 * keys. cleanup destroys any shell scene after every case and fails that case if the scene
 * collected warnings, so no scene carries over into the next case. m_context outlives every scene
 * and kit, and every case depends on initTestCase having passed.
 */
#include <QtTest>

#include <memory>

#include <QQuickItem>
#include <QQuickWindow>

#include "common/servicecollectionbase.h"
#include "context/kt7context.h"
#include "datahandling/database/databaseresult.h"
#include "gui/viewmodels/measurement/reviewresultviewmodel.h"
#include "gui/viewmodels/system/connectstatusviewmodel.h"
#include "tests/gui/qml/screentest.h"
#include "tests/support/chartpaths.h"
#include "tests/support/contextbench/contextbench.h"
#include "tests/support/resultfixture/resultfixture.h"
#include "tests/support/shellscene/shellscene.h"
#include "tests/support/statewait.h"
#include "tests/support/usbstickfake.h"

using KT7Test::ScreenKit;
using KT7Test::ShellScene;

// The review and data transfer screens over the whole back end: in the
// shell, moved by the chart, and alone in the screen kit, driven by taps and
// the on-screen keyboard.
class TestResultScreens : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void reviewStates_data();
    void reviewStates();
    void selectionByLongPress();
    void searchTypedOnTheKeyboard();
    void transferWaitsForAStick();
    void transferScreenStates();

private:
    // The program's window with the chart, for the cases that move through it.
    bool openShell();

    QString text(const QString& objectName) const
    {
        QQuickItem* item = m_scene->find(objectName);
        return item ? item->property("text").toString() : QStringLiteral("<none>");
    }

    // m_bench creates and initialises the context. m_context is owned here and destroyed before
    // the bench. m_scene is replaced by each openShell call and dropped in cleanup.
    std::unique_ptr<KT7Test::ContextBench> m_bench;
    std::unique_ptr<KT7Context> m_context;
    std::unique_ptr<ShellScene> m_scene;
};

void TestResultScreens::initTestCase()
{
    // Set first, so the variable is already in the environment when the bench and the context are
    // created.
    qputenv("KT7_PLATFORM", "desktop");
    m_bench.reset(new KT7Test::ContextBench);
    QVERIFY(m_bench->isValid());
    m_context = m_bench->create();
    QVERIFY(m_bench->init(*m_context));
    // Stores runs 1 to 3. Later cases rely on this: three tiles, resultTile0 to resultTile2, on
    // the review screen, and run numbers 3 and 1 for the transfer.
    for (int runNo = 1; runNo <= 3; ++runNo)
        QVERIFY(m_context->services()->databaseResult()->resultToDb(KT7Test::fixtureRun(runNo)));
}

void TestResultScreens::cleanupTestCase()
{
    // The context goes before the bench that created it, which reverses the order of creation.
    m_context.reset();
    m_bench.reset();
}

void TestResultScreens::cleanup()
{
    if (!m_scene)
        return;
    // The warnings are read while the scene still exists. The check comes after the reset, so the
    // scene is destroyed even when QVERIFY2 fails and returns.
    const QString warnings = m_scene->warningText();
    m_scene.reset();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
}

bool TestResultScreens::openShell()
{
    // A new scene per call, replacing any earlier one. "Initialize" is the screen the chart is
    // awaited to show first.
    m_scene = std::make_unique<ShellScene>(*m_context);
    return m_scene->waitForScreen("Initialize");
}

void TestResultScreens::reviewStates_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("title");
    // The delete and unsent states open the same ReviewResult screen. Only the unsent state
    // changes the title.
    QTest::newRow("results") << "reviewResult" << "SAMPLE RESULTS";
    QTest::newRow("delete") << "deleteResults" << "SAMPLE RESULTS";
    QTest::newRow("unsent") << "unsentResults" << "Unsent RESULTS";
}

void TestResultScreens::reviewStates()
{
    QFETCH(QString, state);
    QFETCH(QString, title);
    QVERIFY(openShell());
    QVERIFY(m_scene->walkTo(state));
    QVERIFY2(m_scene->waitForScreen("ReviewResult"), qPrintable(m_scene->screenName()));
    QCOMPARE(text("title"), title);
    // resultTile2 is the third of the three fixture results, so this wait covers the whole list
    // being loaded. Select All is hidden outside selection mode.
    QTRY_VERIFY_WITH_TIMEOUT(m_scene->find("resultTile2"), KT7Test::kStateWaitMs);
    QVERIFY(!m_scene->find("selectAllButton")->isVisible());
    m_scene->grab("review-" + state);
}

void TestResultScreens::selectionByLongPress()
{
    QVERIFY(openShell());
    QVERIFY(m_scene->walkTo("reviewResult"));
    QVERIFY(m_scene->waitForScreen("ReviewResult"));
    QTRY_VERIFY_WITH_TIMEOUT(m_scene->find("resultTile0"), KT7Test::kStateWaitMs);
    QQuickItem* print = m_scene->find("printButton");
    QQuickItem* save = m_scene->find("saveButton");
    QVERIFY(!print->isEnabled() && !save->isEnabled());
    QQuickItem* tile = m_scene->find("resultTile0");
    // Press at 20,20 inside the tile, mapped from item coordinates to window coordinates. It is
    // held for 1300 ms, so it counts as a long press rather than a tap.
    QTest::mousePress(m_scene->window(), Qt::LeftButton, Qt::NoModifier, tile->mapToScene(QPointF(20, 20)).toPoint());
    QTest::qWait(1300);
    // One more turn of the event loop past the hold time, which a loaded machine may skip in the wait.
    QCoreApplication::processEvents();
    QTest::mouseRelease(m_scene->window(), Qt::LeftButton, Qt::NoModifier, tile->mapToScene(QPointF(20, 20)).toPoint());
    // The long press enters selection mode with tile 0 selected. Print and save appear and are
    // enabled, while delete and the title are hidden.
    QTRY_VERIFY_WITH_TIMEOUT(print->isVisible(), KT7Test::kStateWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(print->isEnabled() && save->isEnabled(), KT7Test::kStateWaitMs);
    QVERIFY(!m_scene->find("deleteButton")->isVisible());
    QVERIFY(!m_scene->find("title")->isVisible());
    // In selection mode a tap on a second tile adds it to the selection.
    m_scene->tap(m_scene->find("resultTile1"));
    m_scene->grab("review-two-selected");
    m_scene->tap(m_scene->find("selectAllButton"));
    // The first tap selects every result and turns the caption into "Unselect All". The second tap
    // clears the selection, so print is disabled again.
    QTRY_COMPARE_WITH_TIMEOUT(m_scene->find("selectAllButton")->property("text").toString(),
                              QStringLiteral("Unselect All"),
                              KT7Test::kStateWaitMs);
    m_scene->tap(m_scene->find("selectAllButton"));
    QTRY_VERIFY_WITH_TIMEOUT(!print->isEnabled(), KT7Test::kStateWaitMs);
}

void TestResultScreens::searchTypedOnTheKeyboard()
{
    // The view model is owned by the case. It is initialised before the kit loads it and
    // deinitialised before the warnings are checked.
    ReviewResultViewModel review;
    review.init(m_context.get());
    ScreenKit kit(m_context.get());
    QVERIFY2(kit.load("ReviewResult", &review), qPrintable(kit.problem()));
    QVERIFY(KT7_FIND(kit, "resultTile2"));
    // The keyboard exists only after the field is tapped. While it is up, the result grid and the
    // title are gone.
    QVERIFY(!kit.find("keyboard"));
    kit.tap(KT7_FIND(kit, "searchField"));
    QTRY_VERIFY_WITH_TIMEOUT(kit.find("keyboard"), KT7Test::kStateWaitMs);
    QVERIFY(!kit.find("resultGrid"));
    QVERIFY(!kit.find("title"));
    QVERIFY2(kit.type("pat-2"), qPrintable(kit.problem()));
    QQuickItem* input = ScreenKit::child(KT7_FIND(kit, "searchField"), "input");
    QVERIFY(input);
    QCOMPARE(input->property("text").toString().toLower(), QStringLiteral("pat-2"));
    // Typed, not yet applied.
    QCOMPARE(review.getResultList()->searchTerm(), QString());
    QVERIFY2(kit.screenshot("review-search-typed"), qPrintable(kit.problem()));
    // Continue applies the term: the grid returns, and only resultTile0 remains, matching the one
    // row the model reports.
    kit.tap(KT7_FIND(kit, "continueButton"));
    QTRY_VERIFY_WITH_TIMEOUT(kit.find("resultGrid"), KT7Test::kStateWaitMs);
    QCOMPARE(review.getResultList()->searchTerm().toLower(), QStringLiteral("pat-2"));
    QTRY_VERIFY_WITH_TIMEOUT(kit.find("resultTile0"), KT7Test::kStateWaitMs);
    QVERIFY(!ScreenKit::child(kit.screen(), "resultTile1"));
    QCOMPARE(review.getResultList()->rowCount(), 1);
    QVERIFY2(kit.screenshot("review-search-result"), qPrintable(kit.problem()));
    // Back in search mode the field is emptied and every result shown again.
    kit.tap(KT7_FIND(kit, "searchField"));
    QTRY_VERIFY_WITH_TIMEOUT(kit.find("keyboard"), KT7Test::kStateWaitMs);
    kit.tap(KT7_FIND(kit, "backButton"));
    QTRY_VERIFY_WITH_TIMEOUT(kit.find("resultTile2"), KT7Test::kStateWaitMs);
    QCOMPARE(review.getResultList()->searchTerm(), QString());
    review.deinit();
    QCOMPARE(kit.warnings(), QStringList());
}

void TestResultScreens::transferWaitsForAStick()
{
    QVERIFY(openShell());
    // Without a stick, the transfer screen reached through the chart shows the insert prompt.
    QVERIFY(m_scene->walkTo("connectstatus"));
    QVERIFY(m_scene->waitForScreen("ConnectStatus"));
    QCOMPARE(text("line1"), QStringLiteral("INSERT"));
    QCOMPARE(text("line2"), QStringLiteral("USB memory stick"));
    m_scene->grab("transfer-insert");
}

void TestResultScreens::transferScreenStates()
{
    // The stick starts out pulled and its folder removed, so the file count at the end sees only
    // this transfer's files.
    KT7Test::UsbStickFake stick(m_bench->tools(), m_bench->root());
    stick.pull();
    QVERIFY(QDir(stick.folder()).removeRecursively());
    ConnectStatusViewModel transfer;
    // Export type 0 for runs 3 and 1. The end expects two files on the stick.
    transfer.setExportType(0);
    transfer.setListRunNo({3, 1});
    // The spies are connected before init, so any signal emitted from init onward is counted.
    QSignalSpy back(&transfer, &ConnectStatusViewModel::back);
    QSignalSpy shown(&transfer, &ConnectStatusViewModel::showNotification);
    transfer.init(m_context.get());
    ScreenKit kit(m_context.get());
    QVERIFY2(kit.load("ConnectStatus", &transfer), qPrintable(kit.problem()));
    // Joins both lines with '|', so one comparison checks the whole prompt, for example
    // "RECOGNIZED|USB memory stick".
    const auto lines = [&kit] {
        return ScreenKit::child(kit.screen(), "line1")->property("text").toString() + QLatin1Char('|')
               + ScreenKit::child(kit.screen(), "line2")->property("text").toString();
    };
    QVERIFY(KT7_FIND(kit, "closeButton"));
    QVERIFY(KT7_FIND(kit, "progress"));
    QCOMPARE(lines(), QStringLiteral("INSERT|USB memory stick"));
    // Polling goes on without a stick.
    QTRY_VERIFY_WITH_TIMEOUT(transfer.getProgressInPercent() >= 20, KT7Test::kStateWaitMs);
    QCOMPARE(lines(), QStringLiteral("INSERT|USB memory stick"));
    QVERIFY2(kit.screenshot("transfer-insert-kit"), qPrintable(kit.problem()));

    stick.insert();
    // With the stick inserted, the screen passes through RECOGNIZED and then DATA TRANSFER, and
    // each state is captured.
    QTRY_COMPARE_WITH_TIMEOUT(lines(), QStringLiteral("RECOGNIZED|USB memory stick"), KT7Test::kStateWaitMs);
    QVERIFY2(kit.screenshot("transfer-recognized"), qPrintable(kit.problem()));
    QTRY_COMPARE_WITH_TIMEOUT(lines(), QStringLiteral("DATA TRANSFER|IN PROGRESS ..."), KT7Test::kStateWaitMs);
    QVERIFY2(kit.screenshot("transfer-data-transfer"), qPrintable(kit.problem()));

    // The transfer gets its own 60 s limit for the back signal, separate from the state wait used
    // elsewhere.
    QTRY_COMPARE_WITH_TIMEOUT(back.count(), 1, 60000);
    QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 1, KT7Test::kStateWaitMs);
    // Exactly one notification, with the fixed id as its second argument. Both files were written,
    // and the stick is no longer mounted.
    QCOMPARE(shown.first().at(1).toInt(), 3003);
    QCOMPARE(stick.files().size(), 2);
    QVERIFY(!stick.mounted());
    // The view model is deinitialised before the stick is pulled, and no QML warnings may have
    // been collected.
    transfer.deinit();
    stick.pull();
    QCOMPARE(kit.warnings(), QStringList());
}

KT7_SHELL_TEST_MAIN(TestResultScreens)
#include "tst_resultscreens.moc"
