/*
 * Tests PatientIdViewModel against one RoadBench that initTestCase builds and every test shares,
 * with each test setting the bench's current method first. init reads the test id, lot id and
 * keyboard locale from the context. For a plug-in method with the dongle unplugged, it refuses
 * with notification 2042 and sends backToFastTrackMode. Saving writes the patient id into the
 * current run data and emits next, and the home button raises the 2013 cancel question without
 * acting on the answer.
 */
#include <QtTest>

#include "common/notificationhandler.h"
#include "datahandling/model/rundata.h"
#include "gui/shell/notificationtable.h"
#include "gui/viewmodels/measurement/patientidviewmodel.h"
#include "roadbench.h"
#include "tests/support/stubservicecollection.h"

using namespace KT7Test;

class TestPatientIdViewModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void dongleCheck_data();
    void dongleCheck();
    void sampleIdReachesTheRun_data();
    void sampleIdReachesTheRun();
    void patientIdSignalsOnlyChanges();
    void cancelQuestion();
    void cancelIsTheOnlyWarningRow();
    void noContextLoadsNothing();

private:
    // Shared by all tests and data rows, so the method and dongle state that one row sets are
    // still there for the next.
    std::unique_ptr<RoadBench> m_road;
};

void TestPatientIdViewModel::initTestCase()
{
    m_road = std::make_unique<RoadBench>();
    QVERIFY(m_road->isValid());
}

void TestPatientIdViewModel::cleanupTestCase()
{
    m_road.reset();
}

// Only a plug-in method with the dongle unplugged is refused; with no sensor object, init goes on
// without refusing.
void TestPatientIdViewModel::dongleCheck_data()
{
    QTest::addColumn<bool>("mathExtension");
    QTest::addColumn<QString>("dongle");
    QTest::addColumn<bool>("refused");

    QTest::newRow("plug-in test, dongle unplugged") << true << "unplugged" << true;
    QTest::newRow("plug-in test, dongle connected") << true << "connected" << false;
    QTest::newRow("plug-in test, no sensor object") << true << "none" << false;
    QTest::newRow("plain test, dongle unplugged") << false << "unplugged" << false;
    QTest::newRow("plain test, dongle connected") << false << "connected" << false;
}

void TestPatientIdViewModel::dongleCheck()
{
    QFETCH(bool, mathExtension);
    QFETCH(QString, dongle);
    QFETCH(bool, refused);

    m_road->setCurrentMethod(RoadBench::method(600, mathExtension));
    // For the "none" row the view model gets a context built on the bench settings alone, with a
    // null third argument, so there is no sensor object to ask.
    StubServiceCollection withoutSensor(m_road->services().settings());
    ServiceContext contextWithoutSensor(&withoutSensor, &m_road->workflow(), nullptr, &m_road->data());
    ContextBase* context = &m_road->context();
    if (dongle == QLatin1String("none"))
        context = &contextWithoutSensor;
    else
        QVERIFY(m_road->setDongle(dongle == QLatin1String("connected")));

    PatientIdViewModel viewModel;
    QSignalSpy shown(&viewModel, &PatientIdViewModel::showNotification);
    QSignalSpy selection(&viewModel, &PatientIdViewModel::backToFastTrackMode);
    QSignalSpy testId(&viewModel, &PatientIdViewModel::testIdChanged);
    viewModel.init(context);

    // A refusal shows 2042 and goes back to fast-track selection once; otherwise nothing is shown.
    // Either way the run's sample id stays empty, the test id, lot id and locale are loaded, and
    // loading emits no testIdChanged.
    QCOMPARE(shownNumber(shown), refused ? 2042 : -1);
    QCOMPARE(selection.count(), refused ? 1 : 0);
    QCOMPARE(m_road->data().currentRunData()->testSampleId(), QString());
    QCOMPARE(viewModel.getTestId(), QStringLiteral("P-100"));
    QCOMPARE(viewModel.getLotId(), QStringLiteral("L2024.2"));
    QCOMPARE(viewModel.getKeyboardLocale(), QStringLiteral("en_GB"));
    QCOMPARE(testId.count(), 0);
    if (refused)
        QCOMPARE(shown.first().at(2).toString(), QStringLiteral("Missing USB Dongle"));
}

void TestPatientIdViewModel::sampleIdReachesTheRun_data()
{
    addSampleIdRows();
}

// Saving stores the typed id in the current run data and emits next once; after deinit and a fresh
// init, the id is still offered.
void TestPatientIdViewModel::sampleIdReachesTheRun()
{
    QFETCH(QString, sampleId);
    m_road->setCurrentMethod(RoadBench::method(0, false));
    PatientIdViewModel viewModel;
    viewModel.init(&m_road->context());
    QSignalSpy next(&viewModel, &PatientIdViewModel::next);
    viewModel.setPatientId(sampleId);
    viewModel.savePatientId();
    QCOMPARE(next.count(), 1);
    QCOMPARE(m_road->data().currentRunData()->testSampleId(), sampleId);

    // Kept across visits until the operator types again.
    viewModel.deinit();
    viewModel.init(&m_road->context());
    QCOMPARE(viewModel.getPatientId(), sampleId);
}

// Setting the same value twice signals once, and clearing signals again with an empty string, so
// "S", "S", "" gives two signals.
void TestPatientIdViewModel::patientIdSignalsOnlyChanges()
{
    PatientIdViewModel viewModel;
    QSignalSpy changed(&viewModel, &PatientIdViewModel::patientIdChanged);
    viewModel.setPatientId(QStringLiteral("S"));
    viewModel.setPatientId(QStringLiteral("S"));
    viewModel.setPatientId(QString());
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.last().first().toString(), QString());
    QCOMPARE(viewModel.getPatientId(), QString());
}

// The home button shows warning 2013 and logs it once through the bench's handler, but it emits no
// back and keeps the typed id.
void TestPatientIdViewModel::cancelQuestion()
{
    m_road->setCurrentMethod(RoadBench::method(0, false));
    PatientIdViewModel viewModel;
    viewModel.init(&m_road->context());
    QSignalSpy shown(&viewModel, &PatientIdViewModel::showNotification);
    QSignalSpy logged(&m_road->handler(), &NotificationHandler::logNotification);
    QSignalSpy back(&viewModel, &PatientIdViewModel::back);
    viewModel.setPatientId(QStringLiteral("S-9"));
    emit viewModel.homeButtonClicked();
    QCOMPARE(shownNumber(shown), 2013);
    QCOMPARE(shown.first().at(0).value<Global::NotificationType>(), Global::WARNINGTYPE);
    QCOMPARE(shown.first().at(2).toString(), QStringLiteral("Cancel workflow?"));
    QCOMPARE(shown.first().at(3).toString(), QStringLiteral("Back to HOME screen"));
    QCOMPARE(logged.count(), 1);
    // The answer is the controller's; asking changes nothing here.
    QCOMPARE(back.count(), 0);
    QCOMPARE(viewModel.getPatientId(), QStringLiteral("S-9"));
}

// Scans every notification id in the table. type starts as INFOTYPE before each getMsg call, so an
// id that getMsg leaves unset is not counted as a warning.
void TestPatientIdViewModel::cancelIsTheOnlyWarningRow()
{
    // "Yes" of every WARNINGTYPE overlay cancels the measuring road.
    NotificationTable table;
    QList<int> warnings;
    for (int number : table.getNotificationIdList()) {
        Global::NotificationType type = Global::INFOTYPE;
        QString header;
        QString text;
        table.getMsg(type, number, header, text);
        if (type == Global::WARNINGTYPE)
            warnings << number;
    }
    QCOMPARE(warnings, QList<int>{2013});
}

// Neither a null context nor one without settings loads anything, and afterwards the home button
// and save show no notification.
void TestPatientIdViewModel::noContextLoadsNothing()
{
    PatientIdViewModel viewModel;
    QSignalSpy shown(&viewModel, &PatientIdViewModel::showNotification);
    viewModel.init(nullptr);
    StubServiceCollection withoutSettings;
    ServiceContext context(&withoutSettings, &m_road->workflow(), nullptr, &m_road->data());
    viewModel.init(&context);
    QCOMPARE(viewModel.getTestId(), QString());
    QCOMPARE(viewModel.getKeyboardLocale(), QString());
    emit viewModel.homeButtonClicked();
    viewModel.savePatientId();
    QCOMPARE(shown.count(), 0);
}

QTEST_MAIN(TestPatientIdViewModel)
#include "tst_patientidviewmodel.moc"
