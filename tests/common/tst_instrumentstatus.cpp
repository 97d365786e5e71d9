/*
 * Tests InstrumentStatus, whose state is held once per process and seen by every instance.
 * convertStates reports states 0 and 1 as DeviceReady (2) and passes 2, 3 and 4 through unchanged.
 * Slot order matters: the first slot checks the unset value before any other slot sets it.
 */
#include <QtTest>

#include "common/instrumentstatus.h"

class TestInstrumentStatus : public QObject
{
    Q_OBJECT
private slots:
    void startsUnsetAndReportsReady();
    void sharedBetweenInstances();
    void convertStates_data();
    void convertStates();
};

// Must run first: the value is process-wide.
void TestInstrumentStatus::startsUnsetAndReportsReady()
{
    const InstrumentStatus status;
    // The unset state is 0, yet it is reported as ready.
    QCOMPARE(static_cast<int>(status.state()), 0);
    QCOMPARE(status.convertStates(), InstrumentStatus::DeviceReady);
}

void TestInstrumentStatus::sharedBetweenInstances()
{
    InstrumentStatus writer;
    const InstrumentStatus reader;
    writer.setState(InstrumentStatus::DeviceMeasuring);
    QCOMPARE(reader.state(), InstrumentStatus::DeviceMeasuring);
}

void TestInstrumentStatus::convertStates_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("reported");
    QTest::newRow("0") << 0 << 2;
    QTest::newRow("1") << 1 << 2;
    QTest::newRow("ready") << 2 << 2;
    QTest::newRow("measuring") << 3 << 3;
    QTest::newRow("error") << 4 << 4;
}

void TestInstrumentStatus::convertStates()
{
    QFETCH(int, state);
    QFETCH(int, reported);
    InstrumentStatus status;
    status.setState(static_cast<InstrumentStatus::DeviceStatus>(state));
    QCOMPARE(static_cast<int>(status.state()), state);
    QCOMPARE(static_cast<int>(status.convertStates()), reported);
}

QTEST_GUILESS_MAIN(TestInstrumentStatus)
#include "tst_instrumentstatus.moc"
