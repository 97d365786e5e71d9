/*
 * Tests for the JSON that `RunInfo::createJson` writes for a run. `fixtureRun` combines a fully
 * filled method, run data, three parameter results and raw sample and scan data. The indented
 * output is then compared byte for byte with data/result_run.json. Other tests check that the flag
 * only adds two external-temperature keys per sample, and that an empty run still writes all 33
 * top-level keys with empty defaults. They also check that an unreset run matches a reset one, and
 * that `CurveText` formats numbers to six significant digits.
 */
#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

#include "datahandling/model/curvetext.h"
#include "datahandling/model/runinfo.h"

namespace {

AdditionalDataItem additionalItem(int number, const QString& type)
{
    AdditionalDataItem item;
    item.number = number;
    item.name = QStringLiteral("Cutoff");
    item.value = QStringLiteral("1.5");
    item.unit = QStringLiteral("mg/l");
    // The embedded quotes make the expected file show how string escaping is written.
    item.text = QStringLiteral("Cut-off \"high\"");
    item.option = QStringLiteral("false");
    item.type = type;
    item.reference = QStringLiteral("Serum");
    return item;
}

// Every value here appears in the expected JSON file, so changing any of them means changing
// result_run.json to match.
Method fixtureMethod()
{
    Method m;
    MethodInfo& info = m.methodInfo();
    info.setMethodName(QStringLiteral("CRP quantitative"));
    info.setLotId(QStringLiteral("L2024.2"));
    info.setProductId(QStringLiteral("P-100"));
    info.setMethodVersion(QStringLiteral("3"));
    info.setExpiryDate(QStringLiteral("2030-06-30"));
    info.setCustomized(QStringLiteral("ward 4"));

    ProtocolBase card;
    card.setNumber(12);
    card.setVersion(1);
    card.setStorageLocation(0);
    card.setText(QStringLiteral("12:1:0:..."));
    ProtocolBase extra;
    extra.setNumber(16);
    extra.setVersion(1);
    m.protocolInfoList() = {card, extra};

    FinalEvalResultRow positive;
    positive.setNo(1);
    positive.setResult(QStringLiteral("positive"));
    positive.setCondition({qMakePair(1, 2), qMakePair(2, -1)});
    FinalEvalResultRow fallback;
    fallback.setNo(2);
    fallback.setResult(QStringLiteral("negative"));
    m.setFinalEvaluationMatrix({positive, fallback});

    MethodScanList scan;
    scan.setScanNo(1);
    scan.setNoise(3);
    scan.setXStart(10);
    scan.setXEnd(80);
    scan.setRoiId(QStringLiteral("roi-1"));
    scan.setSampleNo(1);
    m.scanList() = {scan};

    MethodSampleList sample;
    sample.setSampleNo(1);
    sample.setSampleName(QStringLiteral("Serum"));
    sample.setDilutionAllowed(true);
    sample.setDilutionFactor(2.5);
    sample.setIncubationSwitchOffAllowed(false);
    sample.setIncuTime(600);
    sample.setIpmText(QStringLiteral("{\"cmd\":1}"));
    m.sampleList() = {sample};

    ParameterData test;
    test.setName(QStringLiteral("T"));
    test.setNumber(1);
    test.info().setScanNo(1);
    test.info().setPosition(42.25);
    test.info().setTol(0.1);
    test.info().setRelativeTo(2);
    test.evalInfo().setEvalFct(1);
    test.evalInfo().setBase(3);
    test.evalRatioBC().setFct(1);
    test.evalRatioBC().setRatioWith(2);
    test.evalRatioBC().setPar(QStringLiteral("1;0.5"));
    test.evalCal().setFct(4);
    test.evalCal().setName(QStringLiteral("CRP"));
    test.evalCal().setUnit(QStringLiteral("mg/l"));
    test.evalCal().setFormat(2);
    // Very small and very large limits show in the expected file how extreme numbers are written.
    test.evalCal().setMin(0.0000001);
    test.evalCal().setMax(1234567.0);
    test.evalCal().setFunctionParameter(QStringLiteral("1e-3;2"));
    test.setApplyDilutionFactor(true);
    ParaBinData low;
    low.setNo(1);
    low.setLimit(0.5);
    low.setResult(QStringLiteral("low"));
    ParaBinData high;
    high.setNo(2);
    high.setLimit(10.0);
    high.setResult(QStringLiteral("high"));
    test.setBinList({low, high});
    ParameterData control;
    control.setName(QStringLiteral("C"));
    control.setNumber(2);
    // This second parameter is left mostly at defaults with reporting off, so the file also holds
    // a default-like parameter entry.
    control.setReport(false);
    m.parameterList() = {test, control};

    MethodAdditionalData& additional = m.additionalData();
    additional.setNumber(16);
    additional.setVersion(1);
    additional.methodInfo().setMethodName(QStringLiteral("CRP add"));
    additional.methodInfo().setLotId(QStringLiteral("L2024"));
    additional.methodInfo().setProductId(QStringLiteral("P-100"));
    additional.methodInfo().setMethodVersion(QStringLiteral("1"));
    additional.methodInfo().setExpiryDate(QStringLiteral("2030-01-01"));
    additional.additionalData().setAdditionalDataRow(additionalItem(1, QStringLiteral("METHOD")));
    additional.additionalData().setAdditionalDataRow(additionalItem(2, QStringLiteral("MATHEXT")));
    return m;
}

// Values scale with `k`, so each of the three results differs. For example, `k` = 2 gives peak
// start 200, peak end 250 and bin text "bin 2". Only `k` = 3 sets `noPeak`.
TParameterResult result(int k)
{
    TParameterResult r;
    r.intensity = 1.5 * k;
    r.peakStart = 100 * k;
    r.peakEnd = 100 * k + 50;
    r.area = 1234.5678 * k;
    r.height = 0.001 * k;
    r.average = -2.25;
    r.binResult = QStringLiteral("bin %1").arg(k);
    r.paramBinNo = k;
    r.binResultState = -k;
    r.noPeak = k == 3;
    r.xPos = 1000 + k;
    r.peakResult.SetResult(12.3456789 * k, true, QStringLiteral("AU"), QString(), 2);
    r.ratioBc.SetResult(0.25, true, QStringLiteral("B/C"), QString(), 2);
    r.concentration.SetResult(7.0, true, QStringLiteral("mg/l"), QString(), 1);
    // `ratioAc` is the one entry marked invalid, with "---" as its text.
    r.ratioAc.SetResult(0.0, false, QStringLiteral("A/C"), QStringLiteral("---"), 2);
    r.concentrationWithDilutionFactor.SetResult(17.5, true, QStringLiteral("mg/l"), QString(), 1);
    r.ratioBcOrg.SetResult(0.125, true, QStringLiteral("B/C org"), QString(), 2);
    r.ratioAcOrg.SetResult(1e-9, true, QString(), QString(), 2);
    return r;
}

// Three results for a method of two parameters.
RunInfo fixtureRun()
{
    RunInfo run;
    // `reset` is called first; `runWithoutPartsWritesDefaults` checks that a never-reset run
    // writes the same JSON.
    run.reset();
    const Method method = fixtureMethod();
    run.setMethod(&method);

    RunData& data = *run.runData();
    data.setTestSampleId(QStringLiteral("PAT-0815"));
    data.setUserId(QStringLiteral("admin"));
    data.setCreateDate(QStringLiteral("2026-12-12 10:11:12"));
    data.setDeviceId(QStringLiteral("KT7-01"));
    data.setSerialNo(QStringLiteral("SN123"));
    data.setIswId(QStringLiteral("XERA16-SF-0002"));
    data.setIswVersion(QStringLiteral("1.2.0.16677"));
    data.setRunNumber(42);
    data.setIncuTimeSwitchOff(true);
    data.setDilutionInput(QStringLiteral("1:2"));

    run.resultData()->SetMethodResult(QStringLiteral("positive"));
    QString org = QStringLiteral("positive (org)");
    // The original method result is passed through a pointer to a local string.
    run.resultData()->SetMethodResultOrg(&org);
    run.resultData()->ParameterResult() = {result(1), result(2), result(3)};

    RawData& raw = *run.rawData();
    // The explicit size of 9 keeps every byte of the literal as image data.
    raw.setSampleData(1, QByteArray("\x01\x02\xff image", 9), 36.5, 22.0, 45.5);
    // The sample is copied out, given an external temperature, and written back with
    // `setSampleDataItem`. Sample 2 is added after this step.
    RawDataSample external = raw.samples().first();
    external.setExternalTemperature(21.75, QStringLiteral("C"));
    raw.setSampleDataItem(external);
    // Sample 2 has an empty image and negative readings, so empty and negative values also reach
    // the file.
    raw.setSampleData(2, QByteArray(), 36.0, -301.0, -2.0);
    Scan filled;
    filled.setData(1, 1, 3, {1.5, 2.0, 1234567.0}, QStringLiteral("roi-1"));
    // A default-constructed second scan puts an empty scan entry into the output.
    raw.scans() = {filled, Scan()};
    return run;
}

// Removes the two external-temperature keys from every sample, so a `createJson(true)` object can
// be compared with `createJson(false)`. Each array element is copied out, changed and assigned
// back, because `at()` returns a copy.
QJsonObject withoutExternalKeys(QJsonObject root)
{
    QJsonArray samples = root.value(QStringLiteral("SampleItems")).toArray();
    for (int i = 0; i < samples.size(); ++i) {
        QJsonObject sample = samples.at(i).toObject();
        sample.remove(QStringLiteral("TemperatureExtTempSens"));
        sample.remove(QStringLiteral("UnitTempExtTempSens"));
        samples[i] = sample;
    }
    root.insert(QStringLiteral("SampleItems"), samples);
    return root;
}

QByteArray expectedDocument()
{
    // `QFINDTESTDATA` finds the file next to the test sources or binary. Any failure to open
    // yields an empty array, which the caller rejects.
    QFile file(QFINDTESTDATA("data/result_run.json"));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

} // namespace

class TestResultJson : public QObject
{
    Q_OBJECT
private slots:
    void fixtureRunEqualsExpectedFile();
    void externalTemperatureAddsOnlyTwoSampleKeys();
    void emptyRunHasEveryKey();
    void runWithoutPartsWritesDefaults();
    void curveText_data();
    void curveText();
};

void TestResultJson::fixtureRunEqualsExpectedFile()
{
    const QByteArray expected = expectedDocument();
    QVERIFY(!expected.isEmpty());
    // `toJson()` without arguments writes indented output, so the expected file must use exactly
    // that layout.
    const QByteArray actual = fixtureRun().createJson(true).toJson();
    if (actual != expected)
        qWarning().noquote() << actual;
    QCOMPARE(actual, expected);
}

void TestResultJson::externalTemperatureAddsOnlyTwoSampleKeys()
{
    const RunInfo run = fixtureRun();
    const QJsonObject with = run.createJson(true).object();
    const QJsonObject without = run.createJson(false).object();

    // Full object equality proves the flag changes nothing except the two removed keys.
    QCOMPARE(without, withoutExternalKeys(with));
    const QJsonArray samples = without.value(QStringLiteral("SampleItems")).toArray();
    QCOMPARE(samples.size(), 2);
    for (const QJsonValue& sample : samples) {
        // `QJsonObject::keys` returns keys in sorted order, so this list is written
        // alphabetically.
        QCOMPARE(sample.toObject().keys(),
                 (QStringList{"HumidityAmpSens", "ImageData", "TemperatureAmpSens",
                              "TemperatureTempSens"}));
    }
}

void TestResultJson::emptyRunHasEveryKey()
{
    RunInfo run;
    run.reset();
    const QJsonObject root = run.createJson(false).object();

    // Even with nothing set, all 33 top-level keys are written: the lists as empty arrays, the
    // text fields as empty strings.
    QCOMPARE(root.size(), 33);
    for (const char* key : {"SampleItems", "RawDataListItems", "SubresultListItems", "MethodAddDataItems",
                            "ProtocolListItems", "MethodEvaluationItems", "MethodScanListItems",
                            "MethodSampleListItems", "MethodParamListItems"}) {
        QVERIFY2(root.value(QLatin1String(key)).isArray(), key);
        QVERIFY2(root.value(QLatin1String(key)).toArray().isEmpty(), key);
    }
    for (const char* key : {"MethodAddDataMethodName", "MethodAddDataLotId", "MethodAddDataProductId",
                            "MethodAddDataMethodVersion", "MethodAddDataExpiryDate", "SampleId"}) {
        QVERIFY2(root.value(QLatin1String(key)).isString(), key);
        QVERIFY2(root.value(QLatin1String(key)).toString().isEmpty(), key);
    }
    QCOMPARE(root.value(QStringLiteral("Version")), QJsonValue(QStringLiteral("1.0.1")));
    QCOMPARE(root.value(QStringLiteral("RunNo")), QJsonValue(-1));
    // An empty run writes this invalid marker, framed by U+2016 double vertical lines, as its
    // final result.
    QCOMPARE(root.value(QStringLiteral("FinalResult")).toString(), QStringLiteral("\u2016 INVALID \u2016"));
}

void TestResultJson::runWithoutPartsWritesDefaults()
{
    RunInfo reset;
    reset.reset();
    // A `RunInfo` that was never reset must write the same document as a reset one, so
    // `createJson` copes with parts that were never set.
    QCOMPARE(RunInfo().createJson(true), reset.createJson(true));
}

void TestResultJson::curveText_data()
{
    QTest::addColumn<QVector<double>>("values");
    QTest::addColumn<QString>("text");
    // No values give an empty string, not a lone separator.
    QTest::newRow("empty") << QVector<double>{} << QString();
    // Each value is written with six significant digits and followed by ';', the last one
    // included. For example, 1234567 becomes "1.23457e+06".
    QTest::newRow("six digits") << QVector<double>{0.5, 1234567, 0.000123456789}
                                << QStringLiteral("0.5;1.23457e+06;0.000123457;");
    QTest::newRow("negative and zero") << QVector<double>{-2.25, 0.0} << QStringLiteral("-2.25;0;");
}

void TestResultJson::curveText()
{
    QFETCH(QVector<double>, values);
    QFETCH(QString, text);
    QCOMPARE(CurveText::format(values), text);
}

QTEST_GUILESS_MAIN(TestResultJson)
#include "tst_resultjson.moc"
