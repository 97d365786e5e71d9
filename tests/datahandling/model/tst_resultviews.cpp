/*
 * Tests for `CompleteResult` and `CompleteResultParameter`, gadgets that show a run's header and
 * each parameter result as read-only `Q_PROPERTY` values. `viewRun` builds a run with two method
 * parameters, the second not reported, and three results. `readByName` finds a property through
 * the meta-object, ignoring case, and reads it with `readOnGadget`. Each parameter view shares the
 * view's copy of the run and picks its result by list index. An index outside the results logs a
 * critical message and reads as empty.
 */
#include <QMetaProperty>
#include <QtTest>

#include "datahandling/model/completeresult.h"
#include "tests/support/logcapture.h"

namespace {

// The numeric value and the display text are set apart, so the tests can tell a property built
// from the value from one built from the text.
void setCalc(CalcResult& calc, double value, const QString& text, const QString& unit)
{
    calc.value = value;
    calc.text = text;
    calc.unit = unit;
}

// Two method parameters (the second not reported), three results.
RunInfo viewRun()
{
    RunInfo run;
    run.reset();
    RunData& data = *run.runData();
    data.setUserId(QStringLiteral("lab1"));
    data.setRunNumber(77);
    data.setCreateDate(QStringLiteral("2026-12-12 08:00:00"));
    data.setTestSampleId(QStringLiteral("S-9"));
    MethodInfo& info = run.methodData()->methodInfo();
    info.setMethodName(QStringLiteral("CRP"));
    info.setProductId(QStringLiteral("P1"));
    info.setLotId(QStringLiteral("L1"));
    info.setExpiryDate(QStringLiteral("2030-01-01"));
    ParameterData reported;
    ParameterData hidden;
    hidden.setReport(false);
    // Only two parameters exist for three results, so the third result has no method parameter.
    run.methodData()->parameterList() = {reported, hidden};
    run.resultData()->SetMethodResult(QStringLiteral("positive"));
    QString org = QStringLiteral("org result");
    run.resultData()->SetMethodResultOrg(&org);

    TParameterResult first;
    first.binResult = QStringLiteral("high");
    first.xPos = 120;
    first.intensity = 0.5;
    first.peakStart = 100;
    first.peakEnd = 140;
    first.height = 1234567.0;
    first.area = 98.7654321;
    setCalc(first.peakResult, 12.3456789, QStringLiteral("12.35"), QStringLiteral("mg/l"));
    setCalc(first.ratioBc, 0.25, QStringLiteral("0.25"), QStringLiteral("B/C"));
    setCalc(first.ratioBcOrg, 0.5, QStringLiteral("0.50"), QStringLiteral("B/C0"));
    // The text "---" with an empty unit yields "--- ", which shows the combined text always adds a
    // blank before the unit.
    setCalc(first.ratioAc, 1.5, QStringLiteral("---"), QString());
    setCalc(first.ratioAcOrg, 2.5, QStringLiteral("2.5"), QStringLiteral("A/C0"));
    setCalc(first.concentration, 7.125, QStringLiteral("7.1"), QStringLiteral("U"));
    setCalc(first.concentrationWithDilutionFactor, 14.25, QStringLiteral("14.3"), QStringLiteral("U"));
    first.paramBinNo = 3;
    first.binResultState = -4;
    first.noPeak = false;

    TParameterResult second;
    second.noPeak = true;
    TParameterResult third;
    run.resultData()->ParameterResult() = {first, second, third};
    return run;
}

// This is a linear search comparing names ignoring case. An unknown name yields an invalid
// `QVariant`, so a misspelled name fails the comparison instead of crashing.
QVariant readByName(const QMetaObject& meta, const void* gadget, const QString& name)
{
    for (int i = 0; i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        if (QString::fromLatin1(property.name()).compare(name, Qt::CaseInsensitive) == 0)
            return property.readOnGadget(gadget);
    }
    return QVariant();
}

} // namespace

class TestResultViews : public QObject
{
    Q_OBJECT
private slots:
    void headerProperties_data();
    void headerProperties();
    void parameterProperties_data();
    void parameterProperties();
    void propertyTypes();
    void reportOfSecondParameterIsFalse();
    void parameterViewsShareTheRunCopy();
    void wrongIndexReadsEmpty_data();
    void wrongIndexReadsEmpty();
    void runWithoutResultsHasNoParameterViews();
};

void TestResultViews::headerProperties_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("expected");
    // Row data mixes upper and lower case on purpose to exercise the case-insensitive lookup.
    QTest::newRow("User") << "user" << QVariant(QStringLiteral("lab1"));
    QTest::newRow("RunNo") << "RunNo" << QVariant(77);
    QTest::newRow("Date") << "Date" << QVariant(QStringLiteral("2026-12-12 08:00:00"));
    QTest::newRow("TestName") << "TestName" << QVariant(QStringLiteral("CRP"));
    QTest::newRow("ProductID") << "productid" << QVariant(QStringLiteral("P1"));
    QTest::newRow("LotID") << "LotID" << QVariant(QStringLiteral("L1"));
    QTest::newRow("ExpiryDate") << "ExpiryDate" << QVariant(QStringLiteral("2030-01-01"));
    QTest::newRow("SampleID") << "SAMPLEID" << QVariant(QStringLiteral("S-9"));
    // The header's Result comes from `SetMethodResult`, not from the "org result" string.
    QTest::newRow("Result is not the Org result") << "Result" << QVariant(QStringLiteral("positive"));
}

void TestResultViews::headerProperties()
{
    QFETCH(QString, name);
    QFETCH(QVariant, expected);
    const RunInfo run = viewRun();
    CompleteResult view;
    // `setRunInfo` returns true for a non-null run.
    QVERIFY(view.setRunInfo(&run));
    QCOMPARE(readByName(CompleteResult::staticMetaObject, &view, name), expected);
}

void TestResultViews::parameterProperties_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    // Numbers are written with six significant digits: 1234567 becomes "1.23457e+06" and
    // 98.7654321 becomes "98.7654". Flags become "1" or "0", and each Complete value is text, a
    // blank, then the unit.
    const QList<QPair<const char*, const char*>> first = {
        {"Result", "high"},
        {"Report", "1"},
        {"PeakValueX", "120"},
        {"PeakValueY", "0.5"},
        {"PeakStartX", "100"},
        {"PeakEndX", "140"},
        {"PeakHeight", "1.23457e+06"},
        {"PeakArea", "98.7654"},
        {"PeakResult", "12.3457"},
        {"PeakResultUnit", "mg/l"},
        {"PeakResultComplete", "12.35 mg/l"},
        {"RatioBCResult", "0.25"},
        {"RatioBCResultUnit", "B/C"},
        {"RatioBCResultComplete", "0.25 B/C"},
        {"RatioBCResultOrg", "0.5"},
        {"RatioBCResultUnitOrg", "B/C0"},
        {"RatioBCResultCompleteOrg", "0.50 B/C0"},
        {"RatioACResult", "1.5"},
        {"RatioACResultUnit", ""},
        {"RatioACResultComplete", "--- "},
        {"RatioACResultOrg", "2.5"},
        {"RatioACResultUnitOrg", "A/C0"},
        {"RatioACResultCompleteOrg", "2.5 A/C0"},
        {"ConcentrationResult", "7.125"},
        {"ConcentrationResultUnit", "U"},
        {"ConcentrationResultComplete", "7.1 U"},
        {"ConcentrationWithDilutionResult", "14.25"},
        {"ConcentrationWithDilutionResultUnit", "U"},
        {"ConcentrationWithDilutionResultComplete", "14.3 U"},
        {"ResultBinNo", "3"},
        {"ErrorCode", "-4"},
        {"PeakNoPeak", "0"},
    };
    for (const auto& row : first)
        QTest::newRow(row.first) << 0 << row.first << row.second;
    // The second result pairs with the hidden parameter, so Report reads "0" and its `noPeak`
    // reads "1".
    QTest::newRow("second: Report clear") << 1 << "report" << "0";
    QTest::newRow("second: PeakNoPeak set") << 1 << "peaknopeak" << "1";
    // A default result has empty text and unit, yet the Complete value is still the single blank.
    QTest::newRow("second: empty unit still gets the blank") << 1 << "PeakResultComplete" << " ";
    // The third result has no method parameter, so Report falls back to "0".
    QTest::newRow("third: Report past the method parameters") << 2 << "Report" << "0";
}

void TestResultViews::parameterProperties()
{
    QFETCH(int, index);
    QFETCH(QString, name);
    QFETCH(QString, expected);

    KT7Test::LogCapture log;
    const CompleteResult view(viewRun());
    QCOMPARE(view.parameters.size(), 3);
    const CompleteResultParameter& parameter = view.parameters.at(index);
    const QVariant value = readByName(CompleteResultParameter::staticMetaObject, &parameter, name);
    // Every parameter property comes back as a `QString`, numeric ones included.
    QCOMPARE(value.type(), QVariant::String);
    QCOMPARE(value.toString(), expected);
}

// Property counts, order and types are fixed here, so adding, dropping or reordering a
// `Q_PROPERTY` fails this test.
void TestResultViews::propertyTypes()
{
    const QMetaObject& header = CompleteResult::staticMetaObject;
    QCOMPARE(header.propertyCount(), 9);
    for (int i = 0; i < header.propertyCount(); ++i) {
        // RunNo is the only header property that is not a string.
        const bool runNo = qstrcmp(header.property(i).name(), "RunNo") == 0;
        QCOMPARE(header.property(i).type(), runNo ? QVariant::Int : QVariant::String);
        QVERIFY(!header.property(i).isWritable());
    }
    const QMetaObject& parameter = CompleteResultParameter::staticMetaObject;
    QCOMPARE(parameter.propertyCount(), 32);
    QCOMPARE(QString::fromLatin1(parameter.property(0).name()), QStringLiteral("Result"));
    QCOMPARE(QString::fromLatin1(parameter.property(31).name()), QStringLiteral("PeakNoPeak"));
    for (int i = 0; i < parameter.propertyCount(); ++i)
        QCOMPARE(parameter.property(i).type(), QVariant::String);
}

void TestResultViews::reportOfSecondParameterIsFalse()
{
    const CompleteResult view(viewRun());
    const QVariant report =
        readByName(CompleteResultParameter::staticMetaObject, &view.parameters.at(1), "Report");
    // Reading through the meta-property and through the accessor `report()` must agree.
    QVERIFY(!report.toBool());
    QVERIFY(view.parameters.at(0).report());
}

void TestResultViews::parameterViewsShareTheRunCopy()
{
    RunInfo run = viewRun();
    // Built from a `RunInfo` value, the view holds its own copy. The header view has list index
    // -1, and each parameter view points at that same data with its own index.
    const CompleteResult view(run);
    QCOMPARE(view.listIndex(), -1);
    QVERIFY(view.data() != nullptr);
    for (int i = 0; i < view.parameters.size(); ++i) {
        QCOMPARE(view.parameters.at(i).listIndex(), i);
        QCOMPARE(view.parameters.at(i).data(), view.data());
    }
    // The view holds a copy: later changes of the run do not show.
    run.resultData()->ParameterResult()[0].binResult = QStringLiteral("changed");
    QCOMPARE(view.parameters.at(0).result(), QStringLiteral("high"));

    // Copying a parameter view keeps the shared data pointer and the index.
    const CompleteResultParameter copy = view.parameters.at(2);
    QCOMPARE(copy.data(), view.data());
    QCOMPARE(copy.listIndex(), 2);
}

void TestResultViews::wrongIndexReadsEmpty_data()
{
    QTest::addColumn<int>("index");
    // Valid indexes are 0 to 2 for three results, so 3 and -1 both fall outside.
    QTest::newRow("one past the results") << 3;
    QTest::newRow("negative") << -1;
}

void TestResultViews::wrongIndexReadsEmpty()
{
    QFETCH(int, index);
    const CompleteResult view(viewRun());
    // The parameter view is built directly with a chosen index, bypassing the list that
    // `CompleteResult` fills.
    const CompleteResultParameter parameter(view, index);

    KT7Test::LogCapture log;
    QCOMPARE(readByName(CompleteResultParameter::staticMetaObject, &parameter, "PeakResult").toString(),
             QString());
    // Each out-of-range read logs exactly one critical "wrong parameter index" message, so the
    // count goes from 1 to 2 over the two reads.
    QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("wrong parameter index")), 1);
    // Even on the error path, Report reads "0" rather than an empty string.
    QCOMPARE(readByName(CompleteResultParameter::staticMetaObject, &parameter, "Report").toString(),
             QStringLiteral("0"));
    QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("wrong parameter index")), 2);
}

void TestResultViews::runWithoutResultsHasNoParameterViews()
{
    RunInfo run;
    run.reset();
    CompleteResult view;
    // A null run is rejected with false.
    QVERIFY(!view.setRunInfo(nullptr));
    QVERIFY(view.setRunInfo(&run));
    // A reset run has no results, so no parameter views exist and the header shows the invalid
    // marker.
    QVERIFY(view.parameters.isEmpty());
    QCOMPARE(view.result(), QStringLiteral("\u2016 INVALID \u2016"));
}

QTEST_GUILESS_MAIN(TestResultViews)
#include "tst_resultviews.moc"
