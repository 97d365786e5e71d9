/*
 * Checks RunInfo and its parts. A fresh record holds no parts until reset() creates them, reset()
 * and assignment clear the existing part objects in place, and a copy gets its own Method. Scan
 * tests cover how setData() pads and grows the curve and how section() turns a millimetre range
 * into semicolon-separated values, including clamped and out-of-range requests. Raw samples,
 * parameter results and CalcResult::SetResult are checked for their sentinel defaults, replacement
 * by sample number and precision bounds.
 */
#include <vector>

#include <QtTest>

#include "datahandling/model/runinfo.h"
#include "tests/support/logcapture.h"

namespace {

// Expected MethodResult of a freshly reset RunResult. newRecordHasNoParts also checks its length
// of 11 and the 0x2016 character at both ends, so this text and RunResult must change together.
const QString Invalid = QStringLiteral("\u2016 INVALID \u2016");

// A curve of 2375 points whose value at index i is i + 1.
Scan rampScan()
{
    // Because values start at 1, no point of the ramp is 0. Every zero in a section() result
    // therefore comes from outside the curve or from an empty range.
    std::vector<double> values(Scan::AxisPoints);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = double(i + 1);
    Scan scan;
    // An x start of 1 puts the first value at index 0, so the curve has exactly AxisPoints entries
    // with no padding in front.
    scan.setData(1, 1, int(values.size()), values, QStringLiteral("roi"));
    return scan;
}

// Builds the expected section() text for count ramp points from index first, each written as index
// + 1 followed by ';'. Indexes at or past AxisPoints use pastEnd, unless pastEnd is empty, in
// which case the ramp value is written anyway. Example: entries(2373, 4, "0.0") gives
// "2374;2375;0.0;0.0;".
QString entries(int first, int count, const QString& pastEnd = QString())
{
    QString text;
    for (int i = 0; i < count; ++i) {
        const int index = first + i;
        text += (index < Scan::AxisPoints || pastEnd.isEmpty()) ? QString::number(index + 1)
                                                                : pastEnd;
        text += QLatin1Char(';');
    }
    return text;
}

} // namespace

class TestRunInfo : public QObject
{
    Q_OBJECT
private slots:
    void newRecordHasNoParts();
    void resetKeepsPartObjects();
    void copyFillsMissingPartsWithDefaults();
    void setMethodCreatesOnlyTheMethod();
    void sampleIdNeedsRunData();
    void setDataPlacesValuesOnTheAxis_data();
    void setDataPlacesValuesOnTheAxis();
    void section_data();
    void section();
    void sectionOfEmptyScan();
    void samples();
    void parameterResultDefaults();
    void setResult_data();
    void setResult();
};

void TestRunInfo::newRecordHasNoParts()
{
    RunInfo run;
    QVERIFY(!run.methodData() && !run.runData() && !run.rawData() && !run.resultData());
    run.reset();
    QVERIFY(run.methodData() && run.runData() && run.rawData() && run.resultData());
    QCOMPARE(run.resultData()->MethodResult(), Invalid);
    QCOMPARE(run.resultData()->MethodResult().size(), 11);
    QCOMPARE(run.resultData()->MethodResult().front().unicode(), ushort(0x2016));
    QCOMPARE(run.resultData()->MethodResult().back().unicode(), ushort(0x2016));
    QVERIFY(run.resultData()->MethodResultOrg().isEmpty());
    QCOMPARE(run.runData()->runNumber(), -1);
}

// reset() must clear the part objects in place rather than replace them, so pointers taken before
// the call stay valid and show the cleared state.
void TestRunInfo::resetKeepsPartObjects()
{
    RunInfo run;
    run.reset();
    run.runData()->setTestSampleId(QStringLiteral("P-1"));
    run.runData()->setRunNumber(12);
    run.methodData()->methodInfo().setMethodName(QStringLiteral("CRP"));
    run.rawData()->setSampleData(1, "img", 20.0, 21.0, 40.0);
    run.resultData()->SetMethodResult(QStringLiteral("positive"));
    run.resultData()->ParameterResult().append(TParameterResult());

    const Method* method = run.methodData();
    const RunData* runData = run.runData();
    const RawData* raw = run.rawData();
    const RunResult* result = run.resultData();
    run.reset();

    QCOMPARE(run.methodData(), method);
    QCOMPARE(run.runData(), runData);
    QCOMPARE(run.rawData(), raw);
    QCOMPARE(run.resultData(), result);
    QVERIFY(runData->testSampleId().isEmpty());
    QCOMPARE(runData->runNumber(), -1);
    QVERIFY(method->methodInfo().methodName().isEmpty());
    QVERIFY(raw->samples().isEmpty());
    QVERIFY(result->ParameterResult().isEmpty());
    QCOMPARE(result->MethodResult(), Invalid);
}

// Assigning from a record that has only a Method copies the method and gives every missing part a
// default. The target's existing RunData object is kept but cleared, and the raw and result parts
// read as they do after reset().
void TestRunInfo::copyFillsMissingPartsWithDefaults()
{
    RunInfo source;
    Method method;
    method.methodInfo().setLotId(QStringLiteral("L7"));
    source.setMethod(&method);

    RunInfo target;
    target.reset();
    target.runData()->setUserId(QStringLiteral("old"));
    const RunData* kept = target.runData();
    target = source;

    QCOMPARE(target.methodData()->methodInfo().lotId(), QStringLiteral("L7"));
    QCOMPARE(target.runData(), kept);
    QVERIFY(target.runData()->userId().isEmpty());
    QVERIFY(target.rawData()->scans().isEmpty());
    QCOMPARE(target.resultData()->MethodResult(), Invalid);

    // Self-assignment through a const reference must leave the method intact.
    const RunInfo& self = target;
    target = self;
    QCOMPARE(target.methodData()->methodInfo().lotId(), QStringLiteral("L7"));

    // Copy construction puts the Method into a new object instead of sharing the pointer.
    const RunInfo copy(target);
    QCOMPARE(copy.methodData()->methodInfo().lotId(), QStringLiteral("L7"));
    QVERIFY(copy.methodData() != target.methodData());
}

// setMethod() on a fresh record copies the method, sample list included, and creates none of the
// other parts.
void TestRunInfo::setMethodCreatesOnlyTheMethod()
{
    RunInfo run;
    Method method;
    method.sampleList().append(MethodSampleList());
    run.setMethod(&method);
    QCOMPARE(run.methodData()->sampleList().size(), 1);
    QVERIFY(!run.runData() && !run.rawData() && !run.resultData());
}

// Without RunData, setTestSampleId() logs exactly one critical message and still creates no
// RunData. After reset() the same call stores the id.
void TestRunInfo::sampleIdNeedsRunData()
{
    RunInfo run;
    {
        KT7Test::LogCapture log;
        run.setTestSampleId(QStringLiteral("P-1"));
        QCOMPARE(log.count(QtCriticalMsg), 1);
    }
    QVERIFY(!run.runData());
    run.reset();
    run.setTestSampleId(QStringLiteral("P-1"));
    QCOMPARE(run.runData()->testSampleId(), QStringLiteral("P-1"));
}

// Each row gives the x start and count for setData(), the expected curve size and the index of the
// first value. For example, x 10 puts 100..104 at indexes 9..13. x 2371 with ten values needs
// indexes 2370..2379, so the curve grows to 2380.
void TestRunInfo::setDataPlacesValuesOnTheAxis_data()
{
    QTest::addColumn<int>("xStart");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("firstValueIndex");

    QTest::newRow("x 10, five values") << 10 << 5 << 2375 << 9;
    QTest::newRow("x 1 has no padding in front") << 1 << 5 << 2375 << 0;
    QTest::newRow("x 0, longer than the axis") << 0 << 3000 << 3000 << 0;
    QTest::newRow("negative x like 0") << -4 << 2 << 2375 << 0;
    QTest::newRow("ending exactly on the axis") << 2371 << 5 << 2375 << 2370;
    QTest::newRow("running past the axis") << 2371 << 10 << 2380 << 2370;
}

// Every point outside the placed run must read 0.0. xEnd is expected as xStart + count even for a
// negative start, where the data still begins at index 0.
void TestRunInfo::setDataPlacesValuesOnTheAxis()
{
    QFETCH(int, xStart);
    QFETCH(int, count);
    QFETCH(int, size);
    QFETCH(int, firstValueIndex);

    std::vector<double> values;
    for (int k = 0; k < count; ++k)
        values.push_back(100.0 + k);
    Scan scan;
    scan.setData(3, xStart, count, values, QStringLiteral("roi2"));

    QCOMPARE(scan.scanNo(), 3);
    QCOMPARE(scan.xEnd(), xStart + count);
    QCOMPARE(scan.text(), QStringLiteral("roi2"));
    QCOMPARE(scan.datapointsPerMM(), 25);
    const QVector<double>& curve = scan.scanData();
    QCOMPARE(curve.size(), size);
    for (int i = 0; i < curve.size(); ++i) {
        const int k = i - firstValueIndex;
        const double expected = (k >= 0 && k < count) ? 100.0 + k : 0.0;
        QCOMPARE(curve.at(i), expected);
    }
}

// A range covers (toMm - fromMm) * resolution points starting at index fromMm * resolution. At 25
// points per mm, mm 94..96 covers indexes 2350..2399, and indexes 2375 onward lie past the ramp
// and read 0.0. An empty or reversed range yields resolution entries of 0, and a resolution of
// zero or below yields an empty text.
void TestRunInfo::section_data()
{
    QTest::addColumn<int>("resolution");
    QTest::addColumn<int>("fromMm");
    QTest::addColumn<int>("toMm");
    QTest::addColumn<QString>("expected");

    const QString zeros25 = QString(QStringLiteral("0;")).repeated(25);
    QTest::newRow("first mm") << 25 << 0 << 1 << entries(0, 25);
    QTest::newRow("last mm, then one mm past the curve")
        << 25 << 94 << 96 << entries(2350, 50, QStringLiteral("0.0"));
    QTest::newRow("empty range") << 25 << 2 << 2 << zeros25;
    QTest::newRow("reversed range") << 25 << 5 << 2 << zeros25;
    QTest::newRow("resolution 10") << 10 << 1 << 2 << entries(10, 10);
    QTest::newRow("no resolution") << 0 << 0 << 4 << QString();
    QTest::newRow("negative resolution") << -25 << 4 << 0 << QString();
    // Ranges from a remote query are clamped: never before the curve, never
    // more entries than the curve has points.
    QTest::newRow("negative start clamps to the curve") << 25 << -3 << 1 << entries(0, 25);
    // At most one curve length of entries is written, so a range up to 2000000000 mm stops after
    // the 2375 ramp points.
    QTest::newRow("huge end stops after one curve length")
        << 25 << 0 << 2000000000 << entries(0, 2375);
    // A start far past the curve still writes exactly 2375 entries, all of them 0.0.
    QTest::newRow("far past the curve is bounded")
        << 25 << 1000 << 2000000000 << QString(QStringLiteral("0.0;")).repeated(2375);
    // The zero fill of an empty range is also capped at 2375 entries, so a huge resolution does
    // not produce a huge string.
    QTest::newRow("huge resolution of an empty range is bounded")
        << 2000000000 << 3 << 3 << QString(QStringLiteral("0;")).repeated(2375);
}

void TestRunInfo::section()
{
    QFETCH(int, resolution);
    QFETCH(int, fromMm);
    QFETCH(int, toMm);
    QFETCH(QString, expected);
    QCOMPARE(rampScan().section(resolution, fromMm, toMm), expected);
}

// A default Scan still answers with one millimetre of 0 entries. Values use QString::number's
// default form with six significant digits, so 1234567 reads 1.23457e+06.
void TestRunInfo::sectionOfEmptyScan()
{
    QCOMPARE(Scan().section(25, 0, 4), QString(QStringLiteral("0;")).repeated(25));

    Scan scan;
    scan.setData(1, 1, 2, {1234567.0, 0.5}, QString());
    QCOMPARE(scan.section(2, 0, 1), QStringLiteral("1.23457e+06;0.5;"));
}

// Fresh samples carry -301 for each temperature and -2 for humidity. temperatureExternal() returns
// -301 and clears the unit when no external value is set. setSampleDataItem() replaces the sample
// with the same number, appends one with a new number, and refuses a default sample without
// changing the list.
void TestRunInfo::samples()
{
    const RawDataSample fresh;
    QCOMPARE(fresh.temperature(), -301.0);
    QCOMPARE(fresh.temperatureAmbient(), -301.0);
    QCOMPARE(fresh.relativeHumidityAmbient(), -2.0);
    QCOMPARE(fresh.temperatureExternal(nullptr), -301.0);

    RawData raw;
    raw.setSampleData(1, "a", 30.0, 22.0, 45.0);
    raw.setSampleData(2, "b", 31.0, 23.0, 46.0);
    QString unit = QStringLiteral("untouched");
    QCOMPARE(raw.samples().at(0).temperatureExternal(&unit), -301.0);
    QVERIFY(unit.isEmpty());

    RawDataSample external = raw.samples().at(0);
    external.setExternalTemperature(24.5, QStringLiteral("C"));
    QVERIFY(raw.setSampleDataItem(external));
    QCOMPARE(raw.samples().size(), 2);
    QCOMPARE(raw.samples().at(0).temperatureExternal(&unit), 24.5);
    QCOMPARE(unit, QStringLiteral("C"));
    QCOMPARE(raw.samples().at(0).temperature(), 30.0);

    RawDataSample third;
    third.setSampleNo(3);
    QVERIFY(raw.setSampleDataItem(third));
    QCOMPARE(raw.samples().size(), 3);

    RawDataSample zero;
    QVERIFY(!raw.setSampleDataItem(zero));
    QCOMPARE(raw.samples().size(), 3);
}

// TParameterResult starts with peakIndex -1 and format 2. Its five CalcResults start set but not
// valid with precision 2, while the two Org results start unset. After flags are flipped and a
// value is set, Reset() must leave the checked flags false, unit and text empty, and precision 2.
void TestRunInfo::parameterResultDefaults()
{
    TParameterResult result;
    QCOMPARE(result.peakIndex, -1);
    QCOMPARE(result.format, 2);
    for (const CalcResult* calc : {&result.peakResult, &result.ratioBc, &result.concentration,
                                   &result.ratioAc, &result.concentrationWithDilutionFactor}) {
        QCOMPARE(calc->precision, 2);
        QVERIFY(!calc->valid);
        QVERIFY(calc->isSet);
    }
    QVERIFY(!result.ratioBcOrg.isSet);
    QVERIFY(!result.ratioAcOrg.isSet);

    result.peakResult.isSet = false;
    result.ratioBcOrg.isSet = true;
    result.peakResult.SetResult(3.0, true, QStringLiteral("mg/l"), QString(), 1);
    result.noPeak = true;
    result.Reset();
    QVERIFY(!result.peakResult.isSet);
    QVERIFY(!result.ratioBcOrg.isSet);
    QVERIFY(!result.noPeak);
    QVERIFY(result.peakResult.unit.isEmpty() && result.peakResult.text.isEmpty());
    QCOMPARE(result.peakResult.precision, 2);

    // Passing nullptr to SetMethodResultOrg() keeps the original result stored before.
    QString org = QStringLiteral("org");
    RunResult runResult;
    runResult.SetMethodResultOrg(&org);
    runResult.SetMethodResultOrg(nullptr);
    QCOMPARE(runResult.MethodResultOrg(), org);
}

// Precision below zero becomes 2, and anything above 17 is stored as 17. An invalid result takes
// the given fallback text instead of a number. Example: 12.3456789 at 3 decimals reads 12.346.
void TestRunInfo::setResult_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("precision");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("storedPrecision");

    QTest::newRow("valid, 3 decimals") << 12.3456789 << true << 3 << "12.346" << 3;
    QTest::newRow("negative precision is 2") << 1.0 << true << -1 << "1.00" << 2;
    QTest::newRow("invalid takes the given text") << 5.0 << false << 2 << "n.a." << 2;
    QTest::newRow("17 decimals at most") << 0.5 << true << 17 << "0.50000000000000000" << 17;
    QTest::newRow("a card's huge precision") << 0.5 << true << 2000000000 << "0.50000000000000000" << 17;
}

void TestRunInfo::setResult()
{
    QFETCH(double, value);
    QFETCH(bool, valid);
    QFETCH(int, precision);
    QFETCH(QString, text);
    QFETCH(int, storedPrecision);

    CalcResult result;
    result.SetResult(value, valid, QStringLiteral("U/ml"), QStringLiteral("n.a."), precision);
    QCOMPARE(result.value, value);
    QCOMPARE(result.valid, valid);
    QCOMPARE(result.unit, QStringLiteral("U/ml"));
    QCOMPARE(result.text, text);
    QCOMPARE(result.precision, storedPrecision);
}

QTEST_GUILESS_MAIN(TestRunInfo)
#include "tst_runinfo.moc"
