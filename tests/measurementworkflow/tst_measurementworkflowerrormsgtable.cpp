/*
 * Checks the workflow's error table directly, without a workflow or worker thread. It pins the
 * module id, the version, and 23 rows numbered by position. It checks how error() fills a
 * KT7ErrorInfo with the formatted message while resetting the record's other fields. It also
 * checks that a number outside the table gives the "Not found" text while keeping the requested
 * number.
 */
#include <QtTest>

#include "measurementworkflow/measurementworkflow_global.h"
#include "measurementworkflow/measurementworkflowerrormsgtable.h"

class TestMeasurementWorkflowErrorMsgTable : public QObject
{
    Q_OBJECT
private slots:
    void moduleIdentity();
    void messagesWithTheirArguments();
    void numberOutsideTheTableGivesRowZero_data();
    void numberOutsideTheTableGivesRowZero();
};

void TestMeasurementWorkflowErrorMsgTable::moduleIdentity()
{
    QCOMPARE(MeasurementWorkflowGlobal::ModuleId(), "XERA10-SF-0005");
    QCOMPARE(MeasurementWorkflowGlobal::Version(), "2.1.0");
    QCOMPARE(MeasurementWorkflowErrorMsgTable::mMsgTableSize, 23);
    // Row i must carry number i, so valid numbers run 0 to 22 and 23 is the first outside the
    // table.
    for (int row = 0; row < MeasurementWorkflowErrorMsgTable::mMsgTableSize; ++row)
        QCOMPARE(MeasurementWorkflowErrorMsgTable::mMsgTable[row].number, row);
}

void TestMeasurementWorkflowErrorMsgTable::messagesWithTheirArguments()
{
    const MeasurementWorkflowErrorMsgTable table;
    KT7ErrorInfo error;
    error.setSeverity(Global::SeverityWarning);
    error.setUser(QStringLiteral("ADMIN"));

    // The message places the arguments out of the given order: the scan pair (2, Lane2) comes
    // before the sample pair (1, Blood).
    table.error(&error, MeasurementWorkflowErrorMsgTable::RawDataNotInPeakList, "1", QStringLiteral("Blood"),
                QStringLiteral("2"), QStringLiteral("Lane2"));
    // The record was preset as a warning for ADMIN; the checks below show error() replaces
    // severity, mode and user too.
    QCOMPARE(error.text(), QStringLiteral("Raw data for scan 2 - Lane2 of sample 1 - Blood is not in peak list"));
    QCOMPARE(error.moduleId(), QStringLiteral("XERA10-SF-0005"));
    QCOMPARE(error.number(), 15);
    // The whole record is new.
    QCOMPARE(error.severity(), Global::SeverityError);
    QCOMPARE(error.mode(), Global::undefinded);
    QVERIFY(error.user().isEmpty());

    // Two arguments fill three places: the second one, true, appears in both later places.
    table.error(&error, MeasurementWorkflowErrorMsgTable::OrientationCommandNotAvailable, "absent",
                QStringLiteral("true"));
    QCOMPARE(error.text(), QStringLiteral("Cassette orientation command absent is not available or cassette barcode "
                                          "enabled true and cassette barcode command true is not available."));

    table.error(&error, MeasurementWorkflowErrorMsgTable::MethodNotSet);
    QCOMPARE(error.text(), QStringLiteral("Measurement can not be started. Method is not set}"));
    // getMsg returns the same text that error() sets for a message without arguments.
    QCOMPARE(table.getMsg(MeasurementWorkflowErrorMsgTable::MethodNotSet), error.text());

    // A Latin-1 argument stays as it is.
    table.error(&error, MeasurementWorkflowErrorMsgTable::ExceptionCaught, "caf\xe9", QStringLiteral("x"));
    QCOMPARE(error.text(), QStringLiteral("Exception caf\u00e9 x"));
}

void TestMeasurementWorkflowErrorMsgTable::numberOutsideTheTableGivesRowZero_data()
{
    QTest::addColumn<int>("number");
    QTest::newRow("23") << 23;
    QTest::newRow("-1") << -1;
    QTest::newRow("103") << 103;
}

void TestMeasurementWorkflowErrorMsgTable::numberOutsideTheTableGivesRowZero()
{
    QFETCH(int, number);
    const MeasurementWorkflowErrorMsgTable table;
    // For 23, -1 and 103, getMsg returns row zero's text with the number filled in, and error()
    // keeps the requested number rather than row zero's.
    QCOMPARE(table.getMsg(number), QStringLiteral("Not found %1").arg(number));
    KT7ErrorInfo error;
    table.error(&error, static_cast<MeasurementWorkflowErrorMsgTable::MsgNo>(number));
    QCOMPARE(error.number(), number);
    QCOMPARE(error.text(), QStringLiteral("Not found %1").arg(number));
}

QTEST_GUILESS_MAIN(TestMeasurementWorkflowErrorMsgTable)
#include "tst_measurementworkflowerrormsgtable.moc"
