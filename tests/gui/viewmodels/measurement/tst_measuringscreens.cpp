/*
 * Loads the measuring screens' QML with their viewmodels through ScreenKit and checks texts,
 * layout, taps and emitted signals, with one data row per case. A single RoadBench is built in
 * initTestCase and shared by every test. init() therefore restores its method, run answer, last
 * error and incubation choice before each one. storeRun writes fixture runs to the bench's
 * database under run numbers that only grow, and the result screens read those runs by number.
 * Printing goes through the installed print template, and the bench counts the labels it makes.
 * Each test names its screenshots after its data row and ends by requiring no QML warnings before
 * deinit.
 */
#include <QtTest>

#include <QQuickItem>

#include "common/notificationhandler.h"
#include "datahandling/database/databaseresult.h"
#include "datahandling/model/rundata.h"
#include "gui/viewmodels/measurement/cassetteinsertviewmodel.h"
#include "gui/viewmodels/measurement/detailresultviewmodel.h"
#include "gui/viewmodels/measurement/patientidviewmodel.h"
#include "gui/viewmodels/measurement/testviewmodel.h"
#include "roadbench.h"
#include "tests/gui/qml/screentest.h"
#include "tests/support/printtemplate.h"
#include "tests/support/resultfixture/resultfixture.h"
#include "tests/support/statewait.h"

using namespace KT7Test;

namespace {

// Time allowed for one label to print; batchPrinting waits three times this for its three labels.
const int kPrintTimeoutMs = 60000;
// Stored runs: the first three with the fixture's two reported parameters.
const int kFirstRun = 21;

QString text(const QQuickItem* item)
{
    return item ? item->property("text").toString() : QStringLiteral("<none>");
}

QRectF sceneRect(const QQuickItem* item)
{
    // Maps the item's own box into scene coordinates, so boxes from different parents can be
    // compared.
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// The text items below the item that show something.
void shownTexts(QQuickItem* parent, QList<QQuickItem*>& texts)
{
    // Walks all descendants depth first. isVisible is the effective visibility, so texts under a
    // hidden parent are not counted, and empty texts are skipped.
    for (QQuickItem* child : parent->childItems()) {
        if (child->inherits("QQuickText") && child->isVisible() && !text(child).isEmpty())
            texts << child;
        shownTexts(child, texts);
    }
}

} // namespace

// The measuring road's four screens, each in the program's window with its
// own viewmodel over the road's back end, driven by taps and the on-screen
// keyboard as an operator does.
class TestMeasuringScreens : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void sampleIdTyped_data();
    void sampleIdTyped();
    void sampleIdBackButton_data();
    void sampleIdBackButton();
    void cassette_data();
    void cassette();
    void runningTest_data();
    void runningTest();
    void result_data();
    void result();
    void resultBlockSize_data();
    void resultBlockSize();
    void batchPrinting();
    void textsAreTranslated_data();
    void textsAreTranslated();

private:
    // Stores a run of the fixture with this many parameters, all but the
    // third reported.
    int storeRun(int parameters = 3, const QString& sampleId = QString());

    // Built once in initTestCase and dropped in cleanupTestCase, so stored runs and printed labels
    // carry over from test to test.
    std::unique_ptr<RoadBench> m_road;
    // Only ever incremented, so each stored run gets a new number within one run of the test case.
    int m_nextRun = kFirstRun;
};

void TestMeasuringScreens::initTestCase()
{
    m_road = std::make_unique<RoadBench>();
    QVERIFY(m_road->isValid());
    QVERIFY(installPrintTemplate(m_road->bench().root()));
}

void TestMeasuringScreens::cleanupTestCase()
{
    m_road.reset();
}

void TestMeasuringScreens::init()
{
    // Restores the defaults each test expects: a method with incubation 600, runs that start, no
    // last error and incubation not skipped; cassette changes some of these for its rows.
    m_road->setCurrentMethod(RoadBench::method(600, false));
    m_road->workflow().setStartRunAnswer(true);
    m_road->workflow().setLastError(KT7ErrorInfo());
    bool incubate = false;
    m_road->data().setCurrentSkipIncubation(incubate);
    m_road->bench().tools().setOutput(QStringLiteral("lsusb"), RoadBench::lsusb450);
}

int TestMeasuringScreens::storeRun(int parameters, const QString& sampleId)
{
    const int runNo = m_nextRun++;
    RunInfo run = fixtureRun(runNo, 64, parameters);
    // A null sampleId keeps the fixture's own; an empty but non-null string would set an empty
    // one.
    if (!sampleId.isNull())
        run.runData()->setTestSampleId(sampleId);
    // -1 marks a failed write, and callers check for it.
    return m_road->services().databaseResult()->resultToDb(run) ? runNo : -1;
}

void TestMeasuringScreens::sampleIdTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("erased");
    QTest::addColumn<QString>("sampleId");
    QTest::newRow("code") << "S-001" << 0 << "S-001";
    // The blank and the semicolon are kept exactly as typed.
    QTest::newRow("mixed with a blank") << "Ab 7;x" << 0 << "Ab 7;x";
    // Typing A and erasing one character leaves the field empty, so no continue button appears.
    QTest::newRow("typed and taken back") << "A" << 1 << "";
}

void TestMeasuringScreens::sampleIdTyped()
{
    QFETCH(QString, typed);
    QFETCH(int, erased);
    QFETCH(QString, sampleId);
    PatientIdViewModel viewModel;
    viewModel.init(&m_road->context());
    ScreenKit kit(&m_road->context());
    QVERIFY2(kit.load("PatientId", &viewModel), qPrintable(kit.problem()));
    QSignalSpy next(&viewModel, &PatientIdViewModel::next);

    // The keyboard is open at once over a field that has the focus.
    QVERIFY(KT7_FIND(kit, "keyboard"));
    QCOMPARE(text(KT7_FIND(kit, "title")), QStringLiteral("ENTER SAMPLE ID"));
    QCOMPARE(text(KT7_FIND(kit, "productLine")), QStringLiteral("Product ID: P-100"));
    QCOMPARE(text(KT7_FIND(kit, "lotLine")), QStringLiteral("LOT-ID: L2024.2"));
    QVERIFY(KT7_FIND(kit, "sampleField"));
    // Before anything is typed there is no continue button.
    QVERIFY(!kit.find("continueButton"));
    QVERIFY2(kit.type(typed), qPrintable(kit.problem()));
    QVERIFY2(kit.erase(erased), qPrintable(kit.problem()));
    QTRY_COMPARE_WITH_TIMEOUT(viewModel.getPatientId(), sampleId, KT7Test::kStateWaitMs);
    // The data tag with blanks turned into hyphens names the picture, for example
    // road-patientid-typed-and-taken-back.
    QVERIFY2(kit.screenshot("road-patientid-" + QString(QTest::currentDataTag()).replace(' ', '-')),
             qPrintable(kit.problem()));
    if (sampleId.isEmpty()) {
        QVERIFY(!kit.find("continueButton"));
    } else {
        kit.tap(KT7_FIND(kit, "continueButton"));
        QTRY_COMPARE_WITH_TIMEOUT(next.count(), 1, KT7Test::kStateWaitMs);
        // Continuing writes the sample ID into the current run data.
        QCOMPARE(m_road->data().currentRunData()->testSampleId(), sampleId);
    }
    QCOMPARE(kit.warnings(), QStringList());
    viewModel.deinit();
}

void TestMeasuringScreens::sampleIdBackButton_data()
{
    QTest::addColumn<bool>("held");
    QTest::newRow("tapped: test selection") << false;
    QTest::newRow("held: cancel question") << true;
}

void TestMeasuringScreens::sampleIdBackButton()
{
    QFETCH(bool, held);
    PatientIdViewModel viewModel;
    viewModel.init(&m_road->context());
    ScreenKit kit(&m_road->context());
    QVERIFY2(kit.load("PatientId", &viewModel), qPrintable(kit.problem()));
    QSignalSpy selection(&viewModel, &PatientIdViewModel::backToFastTrackMode);
    QSignalSpy shown(&viewModel, &PatientIdViewModel::showNotification);
    QVERIFY2(kit.type("S1"), qPrintable(kit.problem()));
    QQuickItem* back = KT7_FIND(kit, "backButton");
    if (held) {
        // Holding back asks the cancel question as notification 2013 instead of returning to test
        // selection.
        kit.hold(back);
        QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 1, KT7Test::kStateWaitMs);
        QCOMPARE(shownNumber(shown), 2013);
        QCOMPARE(selection.count(), 0);
        // "No" makes the screen anew: the text stays with the viewmodel.
        QCOMPARE(viewModel.getPatientId(), QStringLiteral("S1"));
    } else {
        kit.tap(back);
        QTRY_COMPARE_WITH_TIMEOUT(selection.count(), 1, KT7Test::kStateWaitMs);
        QCOMPARE(shown.count(), 0);
    }
    QCOMPARE(kit.warnings(), QStringList());
    viewModel.deinit();
}

void TestMeasuringScreens::cassette_data()
{
    QTest::addColumn<int>("incubation");
    QTest::addColumn<bool>("switchedOff");
    QTest::addColumn<bool>("secondAttempt");
    QTest::addColumn<QString>("instruction");
    // Incubation 600 without skipping also asks to apply the sample; incubation 0 or a skipped
    // incubation asks only for the cassette.
    QTest::newRow("mode 0") << 600 << false << false << "Apply sample, insert test cassette and press \"Start Measurement\"";
    QTest::newRow("mode 1 no incubation") << 0 << false << false << "Insert test cassette and press \"Start Measurement\"";
    QTest::newRow("mode 1 switched off") << 600 << true << false << "Insert test cassette and press \"Start Measurement\"";
    // The retry row shows the same text plus a countdown that reaches 30.
    QTest::newRow("retry") << 600 << false << true << "Apply sample, insert test cassette and press \"Start Measurement\"";
}

void TestMeasuringScreens::cassette()
{
    QFETCH(int, incubation);
    QFETCH(bool, switchedOff);
    QFETCH(bool, secondAttempt);
    QFETCH(QString, instruction);
    m_road->setCurrentMethod(RoadBench::method(incubation, false));
    m_road->data().setCurrentSkipIncubation(switchedOff);
    CassetteInsertViewModel viewModel;
    // Set before init and load, so the screen comes up in its second-attempt state.
    viewModel.setStartMeasurementAgainActive(secondAttempt);
    viewModel.init(&m_road->context());
    ScreenKit kit(&m_road->context());
    QVERIFY2(kit.load("CassetteInsert", &viewModel), qPrintable(kit.problem()));
    QSignalSpy next(&viewModel, &CassetteInsertViewModel::next);
    QSignalSpy oneStepBack(&viewModel, &CassetteInsertViewModel::onestepback);
    QSignalSpy shown(&viewModel, &CassetteInsertViewModel::showNotification);
    QSignalSpy logged(&m_road->handler(), &NotificationHandler::logNotification);

    QCOMPARE(text(KT7_FIND(kit, "instruction")), instruction);
    QVERIFY(KT7_FIND(kit, "picture"));
    QVERIFY(KT7_FIND(kit, "startButton"));
    QQuickItem* back = KT7_FIND(kit, "backButton");
    QCOMPARE(kit.find("countDown") != nullptr, secondAttempt);
    if (secondAttempt)
        QTRY_COMPARE_WITH_TIMEOUT(text(kit.find("countDown")), QStringLiteral("30"), KT7Test::kStateWaitMs);
    QVERIFY2(kit.screenshot("road-cassette-" + QString(QTest::currentDataTag()).replace(' ', '-')),
             qPrintable(kit.problem()));

    // Back: one step back on the first attempt, the cancel question on the second.
    kit.tap(back);
    if (secondAttempt) {
        QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 1, KT7Test::kStateWaitMs);
        QCOMPARE(shownNumber(shown), 2013);
        QCOMPARE(oneStepBack.count(), 0);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(oneStepBack.count(), 1, KT7Test::kStateWaitMs);
        QCOMPARE(shown.count(), 0);
    }
    // The screen is loaded anew after the back tap, before the start tap.
    QVERIFY(kit.reload());
    kit.tap(KT7_FIND(kit, "startButton"));
    QTRY_COMPARE_WITH_TIMEOUT(next.count(), 1, KT7Test::kStateWaitMs);
    QList<int> numbers;
    for (const QList<QVariant>& entry : logged)
        numbers << entry.first().value<Notification>().number();
    // The handler must log exactly one notification 5004, and its header names the method and the
    // lot.
    QCOMPARE(numbers.count(5004), 1);
    const Notification started = logged.at(numbers.indexOf(5004)).first().value<Notification>();
    QCOMPARE(started.header(), QStringLiteral("Test CRP quantitative L2024.2 started"));
    QCOMPARE(kit.warnings(), QStringList());
    viewModel.deinit();
}

void TestMeasuringScreens::runningTest_data()
{
    QTest::addColumn<int>("incubationLeft");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("shownTime");
    QTest::newRow("measuring") << -1 << "MEASUREMENT" << "";
    // 125 seconds left show as 02:05, and 3605 seconds show as 1:00:05, with the hours unpadded.
    QTest::newRow("incubating") << 125 << "INCUBATION" << "02:05";
    QTest::newRow("incubating an hour") << 3605 << "INCUBATION" << "1:00:05";
}

void TestMeasuringScreens::runningTest()
{
    QFETCH(int, incubationLeft);
    QFETCH(QString, state);
    QFETCH(QString, shownTime);
    TestViewModel viewModel;
    const int runs = m_road->workflow().runStarts();
    viewModel.init(&m_road->context());
    // init starts one run, and the close tap later must not start another.
    QCOMPARE(m_road->workflow().runStarts(), runs + 1);
    ScreenKit kit(&m_road->context());
    QVERIFY2(kit.load("Test", &viewModel), qPrintable(kit.problem()));
    QSignalSpy shown(&viewModel, &TestViewModel::showNotification);
    if (incubationLeft >= 0)
        emit m_road->workflow().incubationStatusChanged(20, incubationLeft);
    QTRY_COMPARE_WITH_TIMEOUT(text(KT7_FIND(kit, "stateLabel")), state, KT7Test::kStateWaitMs);
    QCOMPARE(text(KT7_FIND(kit, "progressLabel")), QStringLiteral("IN PROGRESS ..."));
    QCOMPARE(text(KT7_FIND(kit, "progress")), shownTime);
    // The busy ring turns whatever the run does.
    QTRY_VERIFY_WITH_TIMEOUT(viewModel.getProgressInPercent() >= 10, KT7Test::kStateWaitMs);
    QVERIFY2(kit.screenshot("road-test-" + QString(QTest::currentDataTag()).replace(' ', '-')),
             qPrintable(kit.problem()));

    kit.tap(KT7_FIND(kit, "closeButton"));
    // Closing asks the cancel question as 2013 and starts no run.
    QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 1, KT7Test::kStateWaitMs);
    QCOMPARE(shownNumber(shown), 2013);
    QCOMPARE(m_road->workflow().runStarts(), runs + 1);
    QCOMPARE(kit.warnings(), QStringList());
    viewModel.deinit();
}

void TestMeasuringScreens::result_data()
{
    QTest::addColumn<bool>("review");
    QTest::newRow("result") << false;
    QTest::newRow("reviewResultDetail") << true;
}

void TestMeasuringScreens::result()
{
    QFETCH(bool, review);
    const int runNo = storeRun(3, QStringLiteral("S-001"));
    QVERIFY(runNo > 0);
    DetailResultViewModel viewModel;
    viewModel.setResult(runNo);
    viewModel.init(&m_road->context());
    ScreenKit kit(&m_road->context());
    QVERIFY2(kit.load("DetailResult", &viewModel), qPrintable(kit.problem()));
    // The shell binds this to the state; here the test sets it.
    kit.screen()->setProperty("showBackIcon", review);
    QSignalSpy shown(&viewModel, &DetailResultViewModel::showNotification);
    QSignalSpy same(&viewModel, &DetailResultViewModel::sameTestAgain);
    QSignalSpy back(&viewModel, &DetailResultViewModel::back);

    QQuickItem* block = KT7_FIND(kit, "result");
    QCOMPARE(text(ScreenKit::child(block, "name")), QStringLiteral("CRP quantitative"));
    QCOMPARE(text(ScreenKit::child(block, "result")), QStringLiteral("positive"));
    // Inside the result block the patient ID line is hidden, while the sample ID shows on its own
    // line.
    QVERIFY(!ScreenKit::child(block, "patientId")->isVisible());
    QCOMPARE(text(KT7_FIND(kit, "sampleLine")), QStringLiteral("S-001"));
    QCOMPARE(text(KT7_FIND(kit, "userLine")), QStringLiteral("admin"));
    QCOMPARE(text(KT7_FIND(kit, "dateLine")), QStringLiteral("2026-12-12"));
    QCOMPARE(text(KT7_FIND(kit, "timeLine")), QStringLiteral("10:11"));
    QCOMPARE(text(KT7_FIND(kit, "productLine")), QStringLiteral("Product ID: P-100"));
    QCOMPARE(text(KT7_FIND(kit, "lotLine")), QStringLiteral("LOT-ID: L2024.2"));
    QQuickItem* homeOrBack = KT7_FIND(kit, "backButton");
    // The review state shows a back icon and hides the new-test box; the plain result shows home
    // and keeps it.
    QCOMPARE(homeOrBack->property("iconSource").toString().endsWith(review ? "back_blue.svg" : "home.svg"), true);
    QCOMPARE(kit.find("newTestBox") != nullptr, !review);
    QVERIFY(!kit.find("batchProgress"));
    QVERIFY2(kit.screenshot(review ? "road-result-review" : "road-result"), qPrintable(kit.problem()));

    const int labels = m_road->labelCount();
    kit.tap(KT7_FIND(kit, "printButton"));
    // Printing one result ends with notification 3002 and one new label of 255 by 477.
    QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), kPrintTimeoutMs);
    QCOMPARE(shownNumber(shown), 3002);
    QCOMPARE(m_road->labelCount(), labels + 1);
    QCOMPARE(m_road->label(labels).size(), QSize(255, 477));

    if (review) {
        kit.tap(homeOrBack);
        QTRY_COMPARE_WITH_TIMEOUT(back.count(), 1, KT7Test::kStateWaitMs);
    } else {
        // The screen is loaded anew before the same-barcode tap.
        QVERIFY(kit.reload());
        kit.tap(KT7_FIND(kit, "sameBarcodeButton"));
        QTRY_COMPARE_WITH_TIMEOUT(same.count(), 1, KT7Test::kStateWaitMs);
    }
    QCOMPARE(kit.warnings(), QStringList());
    viewModel.deinit();
}

void TestMeasuringScreens::resultBlockSize_data()
{
    QTest::addColumn<int>("parameters");
    QTest::addColumn<int>("entries");
    QTest::addColumn<bool>("large");
    QTest::addColumn<bool>("scrolls");
    // storeRun reports every parameter but the third, and each reported one shows a label and a
    // value: 4 parameters give 3 reported and 6 entries.
    QTest::newRow("two parameters") << 3 << 4 << false << false;
    QTest::newRow("three parameters") << 4 << 6 << false << false;
    // From four reported parameters the block is large, and at seven a scroll arrow appears.
    QTest::newRow("four parameters") << 5 << 8 << true << false;
    QTest::newRow("seven parameters") << 8 << 14 << true << true;
}

void TestMeasuringScreens::resultBlockSize()
{
    QFETCH(int, parameters);
    QFETCH(int, entries);
    QFETCH(bool, large);
    QFETCH(bool, scrolls);
    const int runNo = storeRun(parameters);
    QVERIFY(runNo > 0);
    DetailResultViewModel viewModel;
    viewModel.setResult(runNo);
    viewModel.init(&m_road->context());
    // getValues holds labels and values alike, two entries per reported parameter.
    QCOMPARE(viewModel.getValues().size(), entries);
    ScreenKit kit(&m_road->context());
    QVERIFY2(kit.load("DetailResult", &viewModel), qPrintable(kit.problem()));

    QQuickItem* block = KT7_FIND(kit, "resultBlock");
    QQuickItem* values = KT7_FIND(kit, "values");
    QVERIFY(block && values);
    const QRectF blockRect = sceneRect(block);
    // In every size the values lie wholly inside the block.
    QVERIFY(blockRect.contains(sceneRect(values)));
    QCOMPARE(ScreenKit::child(kit.screen(), "scrollArrow")->isVisible(), scrolls);
    // The large block reaches down to the print button; the small one ends below its content.
    QCOMPARE(blockRect.height() > 200, large);
    QVERIFY(blockRect.bottom() < sceneRect(KT7_FIND(kit, "printButton")).top());
    if (!large) {
        // Every label and value shows, right-aligned labels left of left-aligned values.
        QList<QQuickItem*> texts;
        shownTexts(values, texts);
        QCOMPARE(texts.size(), entries);
        for (QQuickItem* item : texts)
            QVERIFY2(blockRect.contains(sceneRect(item)), qPrintable(text(item)));
        // The small block ends just below its content.
        QVERIFY(blockRect.bottom() <= sceneRect(values).bottom() + 13);
    }
    QVERIFY2(kit.screenshot("road-result-block-" + QString::number(entries)), qPrintable(kit.problem()));
    QCOMPARE(kit.warnings(), QStringList());
    viewModel.deinit();
}

void TestMeasuringScreens::batchPrinting()
{
    QVector<int> runs;
    for (int i = 0; i < 3; ++i)
        runs << storeRun();
    QVERIFY(!runs.contains(-1));
    DetailResultViewModel viewModel;
    // Given before init, so the screen starts in batch mode for all three runs.
    viewModel.setResultsToPrint(runs);
    viewModel.init(&m_road->context());
    QSignalSpy shown(&viewModel, &DetailResultViewModel::showNotification);
    QSignalSpy back(&viewModel, &DetailResultViewModel::back);
    const int labels = m_road->labelCount();
    ScreenKit kit(&m_road->context());
    QVERIFY2(kit.load("DetailResult", &viewModel), qPrintable(kit.problem()));
    kit.screen()->setProperty("showBackIcon", true);

    // The template's loading starts the first label; the progress text names the run.
    QTRY_COMPARE_WITH_TIMEOUT(text(kit.find("batchProgress")), QStringLiteral("just printing: %1").arg(runs.first()),
                              KT7Test::kStateWaitMs);
    QVERIFY(!kit.find("printButton"));
    QVERIFY2(kit.screenshot("road-result-batch"), qPrintable(kit.problem()));
    // One print budget per label; back fires once when the last label is done.
    KT7_TRY_VERIFY(back.count() == 1, 3 * kPrintTimeoutMs);
    QCOMPARE(m_road->labelCount(), labels + 3);
    // The batch shows a single 3002 at the end, not one per label.
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shownNumber(shown), 3002);
    QCOMPARE(kit.warnings(), QStringList());
    viewModel.deinit();
}

void TestMeasuringScreens::textsAreTranslated_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("PatientId") << "PatientId" << QStringList{"ENTER SAMPLE ID", "Product ID: ", "LOT-ID: "};
    QTest::newRow("CassetteInsert") << "CassetteInsert"
                                    << QStringList{"Apply sample, insert test cassette and press \"Start Measurement\"",
                                                   "Start Measurement"};
    QTest::newRow("Test") << "Test" << QStringList{"MEASUREMENT", "IN PROGRESS ..."};
    QTest::newRow("DetailResult") << "DetailResult"
                                  << QStringList{"New Test", "Same Barcode", "Different Barcode", "Print"};
}

void TestMeasuringScreens::textsAreTranslated()
{
    QFETCH(QString, screen);
    QFETCH(QStringList, texts);
    const int runNo = storeRun();
    KT7Test::PseudoLanguage pseudo;
    QVERIFY(pseudo.isLoaded());
    PatientIdViewModel patientId;
    CassetteInsertViewModel cassette;
    TestViewModel test;
    DetailResultViewModel result;
    result.setResult(runNo);
    // All four view models are built, but only the one for the row is initialized and loaded;
    // setResult gives the result screen a stored run to show.
    const QMap<QString, AbstractViewModel*> viewModels{
        {"PatientId", &patientId}, {"CassetteInsert", &cassette}, {"Test", &test}, {"DetailResult", &result}};
    AbstractViewModel* viewModel = viewModels.value(screen);
    viewModel->init(&m_road->context());
    ScreenKit kit(&m_road->context());
    QVERIFY2(kit.load(screen, viewModel), qPrintable(kit.problem()));
    QStringList shown = kit.shownTexts();
    // Buttons show their texts in items of their own.
    for (QQuickItem* item : kit.screen()->findChildren<QQuickItem*>()) {
        // An item counts as a button when it inherits the Qt Quick button base or its object name
        // ends in Button.
        if (item->inherits("QQuickAbstractButton") || item->objectName().endsWith("Button"))
            shown << text(item);
    }
    for (const QString& wanted : texts) {
        // mark gives the pseudo-translated form of the source text, and matching by prefix lets
        // "Product ID: " match a line that goes on with the product.
        const QString marked = PseudoTranslator::mark(wanted);
        const bool found = std::any_of(shown.begin(), shown.end(),
                                       [&marked](const QString& t) { return t.startsWith(marked); });
        QVERIFY2(found, qPrintable(marked + " not in " + shown.join('|')));
    }
    QVERIFY2(kit.screenshot("road-pseudo-" + screen), qPrintable(kit.problem()));
    QCOMPARE(kit.warnings(), QStringList());
    viewModel->deinit();
}

KT7_SHELL_TEST_MAIN(TestMeasuringScreens)
#include "tst_measuringscreens.moc"
