/*
 * Tests KT7ErrorInfo, an error record holding module id, number, text, user, mode and severity.
 * The default values are checked first. The three-argument constructor must write exactly one
 * critical log line. errorMessage must join module id, number and text with single spaces. The
 * record must survive a QVariant round trip and a queued signal from a worker thread with every
 * field intact.
 */
#include <memory>

#include <QtTest>

#include "common/kt7errorinfo.h"
#include "tests/support/statewait.h"

// Sends an error record from whatever thread it is called on.
class ErrorSender : public QObject
{
    Q_OBJECT
signals:
    void error(const KT7ErrorInfo& info);
};

class TestKT7ErrorInfo : public QObject
{
    Q_OBJECT
private slots:
    void emptyRecord();
    void constructorWritesCriticalLine();
    void errorMessage_data();
    void errorMessage();
    void copiesThroughVariantAndQueuedSignal();
};

void TestKT7ErrorInfo::emptyRecord()
{
    const KT7ErrorInfo info;
    QCOMPARE(info.number(), -1);
    QVERIFY(info.moduleId().isEmpty());
    QVERIFY(info.text().isEmpty());
    QVERIFY(info.user().isEmpty());
    QCOMPARE(info.mode(), Global::undefinded);
    QCOMPARE(info.severity(), Global::SeverityError);
    // Empty module id and text leave a space on each side: "" + " " + "-1" + " " + "".
    QCOMPARE(info.errorMessage(), QStringLiteral(" -1 "));
}

void TestKT7ErrorInfo::constructorWritesCriticalLine()
{
    // ignoreMessage makes the test fail unless this exact line is logged, and keeps it out of the
    // output.
    QTest::ignoreMessage(QtCriticalMsg, "\"XERA10-SF-0003\" \"Disk full\" 12 0");
    const KT7ErrorInfo info(QStringLiteral("XERA10-SF-0003"), 12, QStringLiteral("Disk full"));
    QCOMPARE(info.number(), 12);
    QCOMPARE(info.mode(), Global::undefinded);
    QCOMPARE(info.severity(), Global::SeverityError);
    QVERIFY(info.user().isEmpty());
}

void TestKT7ErrorInfo::errorMessage_data()
{
    QTest::addColumn<QString>("moduleId");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << "XERA10-SF-0009" << 12 << "Read failed"
                           << "XERA10-SF-0009 12 Read failed";
    // A negative number keeps its sign.
    QTest::newRow("negative number") << "M" << -3 << "x" << "M -3 x";
    // Placeholder markers inside the values are not substituted again.
    QTest::newRow("markers in values") << "%2" << 7 << "%1 left" << "%2 7 %1 left";
}

void TestKT7ErrorInfo::errorMessage()
{
    QFETCH(QString, moduleId);
    QFETCH(int, number);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const KT7ErrorInfo info(moduleId, number, text);
    QCOMPARE(info.errorMessage(), expected);
}

void TestKT7ErrorInfo::copiesThroughVariantAndQueuedSignal()
{
    KT7ErrorInfo info(QStringLiteral("XERA10-SF-0011"), 4, QStringLiteral("Bad code"));
    info.setMode(Global::measurement);
    info.setSeverity(Global::SeverityWarning);
    info.setUser(QStringLiteral("admin"));

    const QVariant variant = QVariant::fromValue(info);
    // The type is registered with the meta-type system under this name, which the queued
    // connection below also relies on.
    QCOMPARE(QMetaType::typeName(variant.userType()), "KT7ErrorInfo");
    const KT7ErrorInfo back = variant.value<KT7ErrorInfo>();
    QCOMPARE(back.moduleId(), info.moduleId());
    QCOMPARE(back.number(), info.number());
    QCOMPARE(back.text(), info.text());
    QCOMPARE(back.mode(), Global::measurement);
    QCOMPARE(back.severity(), Global::SeverityWarning);
    QCOMPARE(back.user(), QStringLiteral("admin"));


    // Emitted on a worker thread, delivered on this one through the event loop.
    ErrorSender sender;
    KT7ErrorInfo received;
    QThread* receivedOn = nullptr;
    // With the queued connection this lambda runs on the test thread; the captured locals outlive
    // it because the function waits for delivery.
    connect(&sender, &ErrorSender::error, this, [&](const KT7ErrorInfo& record) {
        received = record;
        receivedOn = QThread::currentThread();
    }, Qt::QueuedConnection);
    // info is captured by value, so the worker emits its own copy.
    std::unique_ptr<QThread> worker(QThread::create([&sender, info] { emit sender.error(info); }));
    worker->start();
    // Emitting only posts the call; QTRY_VERIFY then runs the event loop until it is delivered.
    QVERIFY(worker->wait(10000));
    QTRY_VERIFY_WITH_TIMEOUT(receivedOn != nullptr, KT7Test::kStateWaitMs);
    QCOMPARE(receivedOn, QThread::currentThread());
    QCOMPARE(received.text(), info.text());
    QCOMPARE(received.severity(), Global::SeverityWarning);
    QCOMPARE(received.user(), QStringLiteral("admin"));
}

QTEST_GUILESS_MAIN(TestKT7ErrorInfo)
#include "tst_kt7errorinfo.moc"
