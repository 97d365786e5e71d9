/*
 * Exercises the cassette-insert view model against one RoadBench shared by the whole test case,
 * with each test setting the current method it needs. Init picks the display mode from the
 * method's incubation time and the skip-incubation switch. A second attempt, flagged through
 * setStartMeasurementAgainActive before init, runs a one-second count-down that the tests step by
 * hand through the updateStatus slot. The tests also check what start and home presses emit, and
 * that deinit resets the mode, the timer and the second-attempt flag.
 */
#include <QtTest>

#include "common/notificationhandler.h"
#include "gui/viewmodels/measurement/cassetteinsertviewmodel.h"
#include "roadbench.h"

using namespace KT7Test;

class TestCassetteInsertViewModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void mode_data();
    void mode();
    void secondAttemptCountsDown();
    void firstAttemptHasNoCountDown();
    void startLogsOneEntryPerPress();
    void cancelQuestion();
    void settersSignalOnlyChanges();

private:
    void tick(CassetteInsertViewModel& viewModel);

    std::unique_ptr<RoadBench> m_road;
};

void TestCassetteInsertViewModel::initTestCase()
{
    m_road = std::make_unique<RoadBench>();
    QVERIFY(m_road->isValid());
}

void TestCassetteInsertViewModel::cleanupTestCase()
{
    m_road.reset();
}

void TestCassetteInsertViewModel::tick(CassetteInsertViewModel& viewModel)
{
    // Calling updateStatus by name stands in for one timeout of the count-down timer, so the test
    // controls every step.
    QVERIFY(QMetaObject::invokeMethod(&viewModel, "updateStatus"));
}

void TestCassetteInsertViewModel::mode_data()
{
    QTest::addColumn<int>("incubation");
    QTest::addColumn<bool>("switchedOff");
    QTest::addColumn<int>("mode");

    // Mode 0 comes only from a real incubation that is not switched off; no incubation time, or a
    // switched-off one, gives mode 1.
    QTest::newRow("incubation") << 600 << false << 0;
    QTest::newRow("no incubation") << 0 << false << 1;
    QTest::newRow("incubation switched off") << 600 << true << 1;
}

void TestCassetteInsertViewModel::mode()
{
    QFETCH(int, incubation);
    QFETCH(bool, switchedOff);
    QFETCH(int, mode);

    m_road->setCurrentMethod(RoadBench::method(incubation, false));
    m_road->data().setCurrentSkipIncubation(switchedOff);
    CassetteInsertViewModel viewModel;
    QSignalSpy modeChanged(&viewModel, &CassetteInsertViewModel::modeChanged);
    viewModel.init(&m_road->context());
    QCOMPARE(viewModel.getMode(), mode);
    // Init sets the mode without emitting modeChanged.
    QCOMPARE(modeChanged.count(), 0);
    viewModel.deinit();
    QCOMPARE(viewModel.getMode(), -1);
    bool on = false;
    // Resets the switch on the shared data model so later tests see incubation on.
    m_road->data().setCurrentSkipIncubation(on);
}

void TestCassetteInsertViewModel::secondAttemptCountsDown()
{
    m_road->setCurrentMethod(RoadBench::method(600, false));
    CassetteInsertViewModel viewModel;
    QSignalSpy again(&viewModel, &CassetteInsertViewModel::startMeasurementAgainActiveChanged);
    // This must come before init, because the flag at entry decides whether the count-down starts.
    viewModel.setStartMeasurementAgainActive(true);
    QCOMPARE(again.count(), 1);
    viewModel.init(&m_road->context());
    QVERIFY(viewModel.countDownTimer().isActive());
    QCOMPARE(viewModel.countDownTimer().interval(), 1000);
    QCOMPARE(viewModel.getCountDownInPercent(), 0);

    QSignalSpy counted(&viewModel, &CassetteInsertViewModel::countDownInPercentChanged);
    QSignalSpy shown(&viewModel, &CassetteInsertViewModel::showNotification);
    QSignalSpy back(&viewModel, &CassetteInsertViewModel::back);
    QList<int> expected;
    // The 31 ticks report 30, 29 down to 0, one value per tick, and no timeout happens yet.
    for (int seconds = 30; seconds >= 0; --seconds) {
        tick(viewModel);
        expected << seconds;
    }
    QList<int> values;
    for (const QList<QVariant>& arguments : counted)
        values << arguments.first().toInt();
    QCOMPARE(values, expected);
    QCOMPARE(back.count(), 0);
    QCOMPARE(shown.count(), 0);

    // The 32nd tick, after 0 was reached, times out with notification 2019 "Timeout"/"Measurement
    // canceled" and goes back.
    tick(viewModel);
    QCOMPARE(shownNumber(shown), 2019);
    QCOMPARE(shown.first().at(2).toString(), QStringLiteral("Timeout"));
    QCOMPARE(shown.first().at(3).toString(), QStringLiteral("Measurement canceled"));
    QCOMPARE(back.count(), 1);

    // Leaving the state stops the count-down and ends the second attempt.
    viewModel.deinit();
    QVERIFY(!viewModel.countDownTimer().isActive());
    QCOMPARE(viewModel.getCountDownInPercent(), 0);
    QVERIFY(!viewModel.getStartMeasurementAgainActive());
    // deinit's reset of the flag does emit the change signal, making the count 2.
    QCOMPARE(again.count(), 2);
}

void TestCassetteInsertViewModel::firstAttemptHasNoCountDown()
{
    m_road->setCurrentMethod(RoadBench::method(600, false));
    CassetteInsertViewModel viewModel;
    viewModel.init(&m_road->context());
    QVERIFY(!viewModel.countDownTimer().isActive());
    QVERIFY(!viewModel.getStartMeasurementAgainActive());
}

void TestCassetteInsertViewModel::startLogsOneEntryPerPress()
{
    m_road->setCurrentMethod(RoadBench::method(600, false));
    CassetteInsertViewModel viewModel;
    viewModel.setStartMeasurementAgainActive(true);
    viewModel.init(&m_road->context());
    QSignalSpy logged(&m_road->handler(), &NotificationHandler::logNotification);
    QSignalSpy shown(&viewModel, &CassetteInsertViewModel::showNotification);
    QSignalSpy next(&viewModel, &CassetteInsertViewModel::next);

    // Pressed while the number still shows 0: the measurement starts.
    emit viewModel.startMeasurementButtonClicked();
    emit viewModel.startMeasurementButtonClicked();
    // Each press emits next and logs its own 5004 entry naming the test and lot, and nothing is
    // shown on screen.
    QCOMPARE(next.count(), 2);
    QCOMPARE(shown.count(), 0);
    QCOMPARE(logged.count(), 2);
    for (const QList<QVariant>& arguments : logged) {
        const Notification entry = arguments.first().value<Notification>();
        QCOMPARE(entry.number(), 5004);
        QCOMPARE(entry.header(), QStringLiteral("Test CRP quantitative L2024.2 started"));
    }
}

void TestCassetteInsertViewModel::cancelQuestion()
{
    m_road->setCurrentMethod(RoadBench::method(600, false));
    CassetteInsertViewModel viewModel;
    viewModel.setStartMeasurementAgainActive(true);
    viewModel.init(&m_road->context());
    QSignalSpy shown(&viewModel, &CassetteInsertViewModel::showNotification);
    // Home during a second attempt asks the 2013 question instead of leaving at once.
    emit viewModel.homeButtonClicked();
    QCOMPARE(shownNumber(shown), 2013);
    // "No" leaves the count-down running.
    QVERIFY(viewModel.countDownTimer().isActive());
}

void TestCassetteInsertViewModel::settersSignalOnlyChanges()
{
    CassetteInsertViewModel viewModel;
    QSignalSpy mode(&viewModel, &CassetteInsertViewModel::modeChanged);
    // A fresh view model already holds mode 0, so setting 0 stays silent, 1 signals once and the
    // repeated 1 stays silent.
    viewModel.setMode(0);
    viewModel.setMode(1);
    viewModel.setMode(1);
    QCOMPARE(mode.count(), 1);
    QSignalSpy again(&viewModel, &CassetteInsertViewModel::startMeasurementAgainActiveChanged);
    // The second-attempt flag starts false, so setting false emits nothing.
    viewModel.setStartMeasurementAgainActive(false);
    QCOMPARE(again.count(), 0);
}

QTEST_MAIN(TestCassetteInsertViewModel)
#include "tst_cassetteinsertviewmodel.moc"
