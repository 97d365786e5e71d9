/*
 * Drives TestViewModel against one shared RoadBench whose workflow is made to emit
 * processFinished, incubationStatusChanged and incubationFinished. It checks which notifications
 * the view model logs through the handler and shows, and whether it then raises tryAgain, back or
 * next. The bench is built once in initTestCase, and init resets its method, start answer and last
 * error before every test and every data row. Each test builds its own view model and connects it
 * with init on the bench context. It calls deinit to leave the screen, and the tests expect
 * workflow signals after deinit to have no effect.
 */
#include <QtTest>

#include "common/kt7errorinfo.h"
#include "common/notificationhandler.h"
#include "gui/viewmodels/measurement/testviewmodel.h"
#include "roadbench.h"
#include "tests/support/spyarguments.h"

using namespace KT7Test;

class TestTestViewModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void failedRun_data();
    void failedRun();
    void secondAttemptFailsHome();
    void refusedStartGoesHome();
    void successLogsAndMovesOn();
    void incubationText_data();
    void incubationText();
    void incubationFlags();
    void progressCycles();
    void cancelStopsTheRunAndHidesItsReport();
    void reportAfterLeavingIsIgnored();

private:
    // Built once for the whole test case; tests never replace it, they only reconfigure it through
    // init.
    std::unique_ptr<RoadBench> m_road;
};

void TestTestViewModel::initTestCase()
{
    m_road = std::make_unique<RoadBench>();
    // Every later test dereferences m_road, so a bench that failed to set up stops the run here.
    QVERIFY(m_road->isValid());
}

void TestTestViewModel::cleanupTestCase()
{
    m_road.reset();
}

void TestTestViewModel::init()
{
    // init runs before each data row too, so every row starts from this method and a fresh
    // workflow answer.
    m_road->setCurrentMethod(RoadBench::method(600, false));
    // Start requests are accepted unless a test turns this off, as refusedStartGoesHome does;
    // resetting it keeps that refusal from reaching later tests.
    m_road->workflow().setStartRunAnswer(true);
    // An empty KT7ErrorInfo clears the error left by failure tests such as failedRun or
    // cancelStopsTheRunAndHidesItsReport.
    m_road->workflow().setLastError(KT7ErrorInfo());
}

void TestTestViewModel::failedRun_data()
{
    // Each row pairs an error (treat mode, module, number) and whether a retry is still allowed
    // with the notification numbers expected in the log, the one shown, and whether tryAgain or
    // back follows.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("module");
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("tryLeft");
    QTest::addColumn<QList<int>>("logged");
    QTest::addColumn<int>("shown");
    QTest::addColumn<bool>("retry");

    // The modes are stored as int for the data column and cast back to Global::TreatMode in
    // failedRun.
    const int start = Global::measurementstart;
    const int running = Global::measurement;
    const QString worker = QStringLiteral("XERA10-SF-0005");
    const QString services = QStringLiteral("XERA10-SF-0030");
    // With a try left, these start-mode errors each log and show one notification and lead to
    // tryAgain.
    QTest::newRow("no cassette, try left") << start << worker << 3 << true << QList<int>{2006} << 2006 << true;
    QTest::newRow("mismatch, try left") << start << worker << 10 << true << QList<int>{2004} << 2004 << true;
    QTest::newRow("orientation, try left") << start << worker << 12 << true << QList<int>{2007} << 2007 << true;
    QTest::newRow("barcode, try left") << start << services << 6 << true << QList<int>{2014} << 2014 << true;
    QTest::newRow("drawer, try left") << start << services << 3 << true << QList<int>{2018} << 2018 << true;
    // The same errors without a try left change number and go back instead: no cassette 2006
    // becomes 2010, drawer 2018 becomes 2009.
    QTest::newRow("no cassette, no try left") << start << worker << 3 << false << QList<int>{2010} << 2010 << false;
    QTest::newRow("drawer, no try left") << start << services << 3 << false << QList<int>{2009} << 2009 << false;
    // Two notifications are logged here, 2000 then 2023, but only the last one is shown, and back
    // follows even though a try is left.
    QTest::newRow("start failure mapped elsewhere")
        << start << worker << 7 << true << QList<int>{2000, 2023} << 2023 << false;
    // A failure in measurement mode goes back even with a try left.
    QTest::newRow("failure while measuring") << running << worker << 3 << true << QList<int>{2010} << 2010 << false;
    // A module not used in any other row logs and shows 2000.
    QTest::newRow("unknown error") << running << QStringLiteral("XERA10-SF-0099") << 1 << true << QList<int>{2000}
                                   << 2000 << false;
}

void TestTestViewModel::failedRun()
{
    QFETCH(int, mode);
    QFETCH(QString, module);
    QFETCH(int, number);
    QFETCH(bool, tryLeft);
    QFETCH(QList<int>, logged);
    QFETCH(int, shown);
    QFETCH(bool, retry);

    TestViewModel viewModel;
    // Set before init, so the view model enters the screen with the retry flag the row gives.
    viewModel.setIsTryMeasurementAgainAllowed(tryLeft);
    viewModel.init(&m_road->context());
    KT7ErrorInfo error(module, number, QStringLiteral("failed"));
    error.setMode(static_cast<Global::TreatMode>(mode));
    // Set after init and before processFinished(false), so the failure handling reads this error.
    m_road->workflow().setLastError(error);

    QSignalSpy logSpy(&m_road->handler(), &NotificationHandler::logNotification);
    QSignalSpy shownSpy(&viewModel, &TestViewModel::showNotification);
    QSignalSpy tryAgain(&viewModel, &TestViewModel::tryAgain);
    QSignalSpy back(&viewModel, &TestViewModel::back);
    // Captured before the failure, so only a stop caused by this failure is counted below.
    const int stops = m_road->workflow().stops();
    emit m_road->workflow().processFinished(false);

    QList<int> loggedNumbers;
    // Each logNotification emission carries the Notification as its first argument; the numbers
    // are collected in emission order to compare with the row's list.
    for (const QList<QVariant>& arguments : logSpy)
        loggedNumbers << arguments.first().value<Notification>().number();
    QCOMPARE(loggedNumbers, logged);
    QCOMPARE(shownSpy.count(), 1);
    QCOMPARE(shownNumber(shownSpy), shown);
    QCOMPARE(tryAgain.count(), retry ? 1 : 0);
    QCOMPARE(back.count(), retry ? 0 : 1);
    // Going home asks the already ended run to stop; that changes nothing.
    QCOMPARE(m_road->workflow().stops(), stops + (retry ? 0 : 1));
    // In every row a failed run leaves the view model no longer in progress.
    QVERIFY(!viewModel.getMeasurementInProgress());
}

void TestTestViewModel::secondAttemptFailsHome()
{
    // The controller's single-retry rule around two entries.
    TestViewModel viewModel;
    // Acts as the controller: the first tryAgain turns the retry flag off, so the second entry's
    // failure has no try left.
    QObject::connect(&viewModel, &TestViewModel::tryAgain, &viewModel,
                     [&viewModel] { viewModel.setIsTryMeasurementAgainAllowed(false); });
    KT7ErrorInfo error(QStringLiteral("XERA10-SF-0005"), 3, QStringLiteral("no cassette"));
    error.setMode(Global::measurementstart);
    m_road->workflow().setLastError(error);
    QSignalSpy shown(&viewModel, &TestViewModel::showNotification);
    QSignalSpy back(&viewModel, &TestViewModel::back);

    // Two entries into the screen, each ending in the same no-cassette failure: the first shows
    // 2006 and retries, the second shows 2010 and goes back.
    viewModel.init(&m_road->context());
    emit m_road->workflow().processFinished(false);
    viewModel.deinit();
    viewModel.init(&m_road->context());
    emit m_road->workflow().processFinished(false);
    viewModel.deinit();

    QCOMPARE(shown.count(), 2);
    QCOMPARE(shownNumber(shown, 0), 2006);
    QCOMPARE(shownNumber(shown, 1), 2010);
    // The fourth argument of the second showNotification holds the text shown for the final
    // failure.
    QCOMPARE(shown.at(1).at(3).toString(), QStringLiteral("Measurement canceled"));
    QCOMPARE(back.count(), 1);
}

void TestTestViewModel::refusedStartGoesHome()
{
    // The workflow refuses the run: init still asks once, then goes back at once without showing
    // anything.
    m_road->workflow().setStartRunAnswer(false);
    TestViewModel viewModel;
    viewModel.setIsTryMeasurementAgainAllowed(false);
    QSignalSpy back(&viewModel, &TestViewModel::back);
    QSignalSpy shown(&viewModel, &TestViewModel::showNotification);
    const int runs = m_road->workflow().runStarts();
    viewModel.init(&m_road->context());
    QCOMPARE(m_road->workflow().runStarts(), runs + 1);
    QCOMPARE(back.count(), 1);
    QCOMPARE(shown.count(), 0);
    // The flag was set false before init, yet after a refused start it reads true again.
    QVERIFY(viewModel.isTryMeasurementAgainAllowed());
    QVERIFY(!viewModel.progressTimer().isActive());
}

void TestTestViewModel::successLogsAndMovesOn()
{
    TestViewModel viewModel;
    const int runs = m_road->workflow().runStarts();
    // An accepted start puts the view model in progress and runs the progress timer every 1000 ms.
    viewModel.init(&m_road->context());
    QCOMPARE(m_road->workflow().runStarts(), runs + 1);
    QVERIFY(viewModel.getMeasurementInProgress());
    QVERIFY(viewModel.progressTimer().isActive());
    QCOMPARE(viewModel.progressTimer().interval(), 1000);

    QSignalSpy logged(&m_road->handler(), &NotificationHandler::logNotification);
    QSignalSpy shown(&viewModel, &TestViewModel::showNotification);
    QSignalSpy next(&viewModel, &TestViewModel::next);
    // A successful finish logs exactly one notification, 5005, whose header names the test, shows
    // nothing and raises next.
    emit m_road->workflow().processFinished(true);
    QCOMPARE(next.count(), 1);
    QCOMPARE(shown.count(), 0);
    QCOMPARE(logged.count(), 1);
    const Notification entry = logged.first().first().value<Notification>();
    QCOMPARE(entry.number(), 5005);
    QCOMPARE(entry.header(), QStringLiteral("Test CRP quantitative L2024.2 finished"));
    viewModel.deinit();
    QVERIFY(!viewModel.progressTimer().isActive());
}

void TestTestViewModel::incubationText_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");
    // Seconds read as mm:ss with two digits each; from one hour up the hours go in front unpadded:
    // 3605 s is 1 h, 0 min, 5 s, giving 1:00:05.
    QTest::newRow("125 s") << 125 << "02:05";
    QTest::newRow("0 s") << 0 << "00:00";
    QTest::newRow("59:59") << 3599 << "59:59";
    QTest::newRow("an hour and 5 s") << 3605 << "1:00:05";
}

void TestTestViewModel::incubationText()
{
    QFETCH(int, seconds);
    QFETCH(QString, text);
    TestViewModel viewModel;
    viewModel.init(&m_road->context());
    QSignalSpy status(&viewModel, &TestViewModel::incubationStatusUpdated);
    // Only the seconds argument is checked: it becomes the duration and its text.
    emit m_road->workflow().incubationStatusChanged(50, seconds);
    QCOMPARE(status.count(), 1);
    QCOMPARE(viewModel.getDurationInSeconds(), seconds);
    QCOMPARE(viewModel.getDurationInSecondsAsString(), text);
    viewModel.deinit();
}

void TestTestViewModel::incubationFlags()
{
    TestViewModel viewModel;
    viewModel.init(&m_road->context());
    QSignalSpy incubating(&viewModel, &TestViewModel::incubationInProgressChanged);
    // An update with time left marks incubation as in progress.
    emit m_road->workflow().incubationStatusChanged(10, 125);
    QVERIFY(viewModel.getIncubationInProgress());
    // The last second keeps the incubation labels until its end is reported.
    emit m_road->workflow().incubationStatusChanged(100, 0);
    QVERIFY(viewModel.getIncubationInProgress());
    // Only incubationFinished ends it; turning on and then off accounts for the two
    // incubationInProgressChanged signals.
    emit m_road->workflow().incubationFinished();
    QVERIFY(!viewModel.getIncubationInProgress());
    QCOMPARE(incubating.count(), 2);
    viewModel.deinit();
    QCOMPARE(viewModel.getDurationInSeconds(), 0);
}

void TestTestViewModel::progressCycles()
{
    TestViewModel viewModel;
    viewModel.init(&m_road->context());
    QSignalSpy progress(&viewModel, &TestViewModel::testStatusUpdated);
    // updateTestStatus is invoked by name 13 times in a row, without waiting for the timer.
    for (int i = 0; i < 13; ++i)
        QVERIFY(QMetaObject::invokeMethod(&viewModel, "updateTestStatus"));
    // Each call adds 10: calls 1 to 11 give 10 up to 110, call 12 wraps to 0 and call 13 gives 10
    // again.
    QCOMPARE(KT7Test::intArguments(progress), (QList<int>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 0, 10}));
    viewModel.deinit();
    viewModel.init(&m_road->context());
    // A new init starts progress again at 0, not where the previous entry stopped.
    QCOMPARE(viewModel.getProgressInPercent(), 0);
    viewModel.deinit();
}

void TestTestViewModel::cancelStopsTheRunAndHidesItsReport()
{
    TestViewModel viewModel;
    viewModel.init(&m_road->context());
    QSignalSpy shown(&viewModel, &TestViewModel::showNotification);
    emit viewModel.abortBtnClicked();
    // Abort first asks for confirmation with notification 2013.
    QCOMPARE(shownNumber(shown), 2013);

    // "Yes": the overlay raises back(); the stopped run reports afterwards.
    const int stops = m_road->workflow().stops();
    // Emitting back stands in for the overlay's yes answer, and that is what stops the run.
    emit viewModel.back();
    QCOMPARE(m_road->workflow().stops(), stops + 1);
    KT7ErrorInfo stopped(QStringLiteral("XERA10-SF-0005"), 3, QStringLiteral("stopped"));
    stopped.setMode(Global::measurementstart);
    m_road->workflow().setLastError(stopped);
    QSignalSpy tryAgain(&viewModel, &TestViewModel::tryAgain);
    QSignalSpy next(&viewModel, &TestViewModel::next);
    // The stopped run's failure comes later: it is not shown (the count stays at the 2013
    // question) and raises neither tryAgain nor next, although the same error retries in
    // failedRun.
    emit m_road->workflow().processFinished(false);
    QCOMPARE(shown.count(), 1);
    QCOMPARE(tryAgain.count(), 0);
    QCOMPARE(next.count(), 0);
    viewModel.deinit();
}

void TestTestViewModel::reportAfterLeavingIsIgnored()
{
    TestViewModel viewModel;
    viewModel.init(&m_road->context());
    // After deinit, workflow signals must not reach the view model: a finish raises no next and an
    // incubation update leaves the duration at 0.
    viewModel.deinit();
    QSignalSpy next(&viewModel, &TestViewModel::next);
    emit m_road->workflow().processFinished(true);
    emit m_road->workflow().incubationStatusChanged(1, 30);
    QCOMPARE(next.count(), 0);
    QCOMPARE(viewModel.getDurationInSeconds(), 0);
}

QTEST_MAIN(TestTestViewModel)
#include "tst_testviewmodel.moc"
