#include <QtTest>

#include <QQuickItem>
#include <QQuickWindow>

#include "common/kt7errorinfo.h"
#include "common/notificationhandler.h"
#include "datahandling/database/databaseresult.h"
#include "datahandling/model/rundata.h"
#include "roadbench.h"
#include "tests/support/chartpaths.h"
#include "tests/support/printtemplate.h"
#include "tests/support/resultfixture/resultfixture.h"
#include "tests/support/shellscene/shellscene.h"

using namespace KT7Test;

// The measuring road's four screens in the program's window, driven by taps
// and keys as an operator does.
class TestMeasuringScreens : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void sampleIdToResultAndLabel();
    void secondAttemptShowsTheCountDown();
    void continueOnlyWithText();
    void cancelQuestionOnTheRunningTest();

private:
    bool visible(const QString& objectName) const;
    QString text(const QString& objectName) const;
    // Key by key into the item with the focus.
    void typeText(const QString& text);

    std::unique_ptr<RoadBench> m_road;
    std::unique_ptr<ShellScene> m_scene;
};

void TestMeasuringScreens::initTestCase()
{
    m_road = std::make_unique<RoadBench>();
    QVERIFY(m_road->isValid());
    QVERIFY(installPrintTemplate(m_road->bench().root()));
    m_road->workflow().setStartRunAnswer(true);
    m_road->workflow().setRunNumber(21);
    RunInfo run = fixtureRun(21, 64);
    run.runData()->setTestSampleId(QStringLiteral("S-001"));
    QVERIFY(m_road->services().databaseResult()->resultToDb(run));
}

void TestMeasuringScreens::cleanupTestCase()
{
    m_road.reset();
}

void TestMeasuringScreens::init()
{
    m_road->setCurrentMethod(RoadBench::method(600, false));
    m_scene = std::make_unique<ShellScene>(m_road->context());
    QCOMPARE(m_scene->initResult(), 0);
}

void TestMeasuringScreens::cleanup()
{
    const QString warnings = m_scene->warningText();
    m_scene.reset();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
}

bool TestMeasuringScreens::visible(const QString& objectName) const
{
    const QQuickItem* item = m_scene->find(objectName);
    return item && item->isVisible();
}

QString TestMeasuringScreens::text(const QString& objectName) const
{
    const QQuickItem* item = m_scene->find(objectName);
    return item ? item->property("text").toString() : QString();
}

void TestMeasuringScreens::typeText(const QString& text)
{
    for (const QChar c : text)
        QTest::keyClick(m_scene->window(), c.toLatin1());
}

void TestMeasuringScreens::sampleIdToResultAndLabel()
{
    m_scene->submit(pathTo(QStringLiteral("patientId")));
    QVERIFY(m_scene->waitForScreen(QStringLiteral("Patient ID")));
    QTRY_VERIFY(visible(QStringLiteral("keyboard")));
    QCOMPARE(text(QStringLiteral("productLine")), QStringLiteral("Product ID: P-100"));
    QCOMPARE(text(QStringLiteral("lotLine")), QStringLiteral("LOT-ID: L2024.2"));
    QVERIFY(!visible(QStringLiteral("continueButton")));
    typeText(QStringLiteral("S-001"));
    QTRY_COMPARE(m_scene->controller().getPatientIdViewModel()->getPatientId(), QStringLiteral("S-001"));
    QVERIFY(visible(QStringLiteral("continueButton")));
    m_scene->grab(QStringLiteral("road-patientid"));
    m_scene->tap(m_scene->find(QStringLiteral("continueButton")));
    QCOMPARE(m_road->data().currentRunData()->testSampleId(), QStringLiteral("S-001"));

    QVERIFY(m_scene->waitForScreen(QStringLiteral("CassetteInsert")));
    QVERIFY(text(QStringLiteral("instruction")).startsWith(QStringLiteral("Apply sample")));
    QVERIFY(!visible(QStringLiteral("countDown")));
    m_scene->grab(QStringLiteral("road-cassette-mode0"));
    QSignalSpy logged(&m_road->handler(), &NotificationHandler::logNotification);
    const int runs = m_road->workflow().runStarts();
    m_scene->tap(m_scene->find(QStringLiteral("startButton")));

    QVERIFY(m_scene->waitForScreen(QStringLiteral("Test")));
    QCOMPARE(m_road->workflow().runStarts(), runs + 1);
    QCOMPARE(logged.first().first().value<Notification>().number(), 5004);
    emit m_road->workflow().incubationStatusChanged(20, 125);
    QTRY_COMPARE(text(QStringLiteral("stateLabel")), QStringLiteral("INCUBATION"));
    QCOMPARE(m_scene->find(QStringLiteral("progress"))->property("text").toString(), QStringLiteral("02:05"));
    m_scene->grab(QStringLiteral("road-test-incubating"));
    emit m_road->workflow().incubationFinished();
    QTRY_COMPARE(text(QStringLiteral("stateLabel")), QStringLiteral("MEASUREMENT"));
    m_scene->grab(QStringLiteral("road-test-measuring"));
    emit m_road->workflow().processFinished(true);

    QVERIFY(m_scene->waitForScreen(QStringLiteral("Result")));
    QCOMPARE(text(QStringLiteral("sampleLine")), QStringLiteral("S-001"));
    QVERIFY(visible(QStringLiteral("newTestBox")));
    QVERIFY(visible(QStringLiteral("printButton")));
    m_scene->grab(QStringLiteral("road-result"));
    const int labels = m_road->labelCount();
    m_scene->tap(m_scene->find(QStringLiteral("printButton")));
    QTRY_VERIFY_WITH_TIMEOUT(m_scene->chart()->isActive(QStringLiteral("success")), 60000);
    QCOMPARE(m_scene->controller().getNotificationViewModel()->getId(), 3002);
    QCOMPARE(m_road->labelCount(), labels + 1);
    QCOMPARE(m_road->label(labels).size(), QSize(255, 477));
}

void TestMeasuringScreens::secondAttemptShowsTheCountDown()
{
    m_road->setCurrentMethod(RoadBench::method(0, false));
    m_scene->submit(pathTo(QStringLiteral("test")));
    QVERIFY(m_scene->waitForScreen(QStringLiteral("Test")));
    KT7ErrorInfo noCassette(QStringLiteral("XERA10-SF-0005"), 3, QStringLiteral("no cassette"));
    noCassette.setMode(Global::measurementstart);
    m_road->workflow().setLastError(noCassette);
    emit m_road->workflow().processFinished(false);
    QTRY_VERIFY(m_scene->chart()->isActive(QStringLiteral("attention")));
    QCOMPARE(m_scene->controller().getNotificationViewModel()->getId(), 2006);
    m_scene->submit({QStringLiteral("close")});

    QVERIFY(m_scene->waitForScreen(QStringLiteral("CassetteInsert")));
    QVERIFY(visible(QStringLiteral("countDown")));
    QVERIFY(text(QStringLiteral("instruction")).startsWith(QStringLiteral("Insert test cassette")));
    QTRY_COMPARE(text(QStringLiteral("countDown")), QStringLiteral("30"));
    m_scene->grab(QStringLiteral("road-cassette-retry"));
    // A click on back asks the cancel question instead of going back.
    m_scene->tap(m_scene->find(QStringLiteral("backButton")));
    QTRY_VERIFY(m_scene->chart()->isActive(QStringLiteral("warning")));
    QCOMPARE(m_scene->controller().getNotificationViewModel()->getId(), 2013);
    m_road->workflow().setLastError(KT7ErrorInfo());
}

void TestMeasuringScreens::continueOnlyWithText()
{
    m_scene->submit(pathTo(QStringLiteral("patientId")));
    QVERIFY(m_scene->waitForScreen(QStringLiteral("Patient ID")));
    typeText(QStringLiteral("A"));
    QTRY_VERIFY(visible(QStringLiteral("continueButton")));
    QTest::keyClick(m_scene->window(), Qt::Key_Backspace);
    QTRY_VERIFY(!visible(QStringLiteral("continueButton")));
    QCOMPARE(m_scene->controller().getPatientIdViewModel()->getPatientId(), QString());
}

void TestMeasuringScreens::cancelQuestionOnTheRunningTest()
{
    m_scene->submit(pathTo(QStringLiteral("test")));
    QVERIFY(m_scene->waitForScreen(QStringLiteral("Test")));
    const int runs = m_road->workflow().runStarts();
    const int stops = m_road->workflow().stops();
    NotificationViewModel* overlay = m_scene->controller().getNotificationViewModel();

    // "No": the screen comes back over the same run.
    m_scene->tap(m_scene->find(QStringLiteral("closeButton")));
    QTRY_VERIFY(m_scene->chart()->isActive(QStringLiteral("warning")));
    QCOMPARE(overlay->getId(), 2013);
    overlay->closeNotification();
    QVERIFY(m_scene->waitForScreen(QStringLiteral("Test")));
    QCOMPARE(m_road->workflow().runStarts(), runs);
    QCOMPARE(m_road->workflow().stops(), stops);

    // "Yes": the run is asked to stop and the chart goes home.
    m_scene->tap(m_scene->find(QStringLiteral("closeButton")));
    QTRY_VERIFY(m_scene->chart()->isActive(QStringLiteral("warning")));
    overlay->confirmNotification();
    QTRY_VERIFY(m_scene->chart()->isActive(QStringLiteral("home")));
    QVERIFY(m_road->workflow().stops() > stops);
    QCOMPARE(m_road->workflow().runStarts(), runs);
}

KT7_SHELL_TEST_MAIN(TestMeasuringScreens)
#include "tst_measuringscreens.moc"
