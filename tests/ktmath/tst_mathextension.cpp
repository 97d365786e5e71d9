/*
 * Tests the math-extension plug-in path: Evaluation loading plug-in libraries from a name list,
 * calling their hooks during EvalData and releasing them, the loader's error codes, and the
 * MathExtension accessors through a local subclass. The PluginCensus functions defined here append
 * text events such as "created main" or "BC main" to one process-wide list. The expected sequences
 * show these events for plug-in creation, hook calls, deletion and unload. init clears the list
 * before each test function and data row, so each test compares the exact events its own calls
 * produced. The accessor tests bind a ProbeExtension to a RunInfo's method and result vector and
 * look parameters up by name or by 1-based position.
 */
#include <QtTest>

#include "common/settingsdevice.h"
#include "ktmath/evaluation.h"
#include "ktmath/mathextension.h"
#include "ktmath/mathextensionloader.h"
#include "tests/ktmath/plugins/plugincensus.h"
#include "tests/support/referencerun.h"
#include "tests/support/logcapture.h"
#include "tests/support/tempinifile.h"

#include <limits>

using namespace KT7Test;

namespace {

// Single event list behind every PluginCensus function; tests read it through PluginCensus::events
// and clear it through reset.
QStringList& censusEvents()
{
    // Outlives every static of the test, as the plug-ins' unload reports may run late.
    static auto* events = new QStringList;
    return *events;
}

// Plug-in folder fixed at build time by a macro; every Evaluation::Initialize call here loads from
// it.
const QString kPluginDir = QStringLiteral(KT7_MATH_PLUGIN_DIR);

// Returns the reference method with one "MathExt" additional-data item per given name, numbered
// from 1 in list order; an empty name still gets its item, so {"kt7mathtest", "", "other"} yields
// items 1, 2 and 3.
Method methodWithPlugin(const QStringList& names)
{
    Method method = referenceMethod();
    int number = 1;
    for (const QString& name : names) {
        AdditionalDataItem item;
        item.number = number++;
        item.name = name;
        item.type = QStringLiteral("MathExt");
        // Appended after whatever items referenceMethod already carries.
        method.additionalData().additionalData().items().append(item);
    }
    return method;
}

// A plug-in class of the test program itself, for the accessors.
class ProbeExtension final : public MathExtension
{
public:
    // Passes the static deleter and the tag "probe"; matrixAccessors expects PluginName to return
    // this tag.
    ProbeExtension()
        : MathExtension(&destroy, "probe")
    {
    }
    static void destroy(void* object) { delete static_cast<DynamicObject*>(object); }
    void ReservedOperation() override {}
    const char* PluginInfo() override { return "probe"; }
    const char* PluginInfoDetail() override { return ""; }
    // Returns 0, which matrixAccessors expects ExecuteRatioACFinished to report as true;
    // ExecuteRatioBC below returns 1 and is expected to give false.
    int ExecuteRatioAC() override { return 0; }
    int ExecuteRatioBC() override { return 1; }
    int ExecuteEvalMatrix() override { return 0; }
};

} // namespace

// Logs "created <tag>"; live counts these lines against the "deleted" ones.
void PluginCensus::created(const char* tag)
{
    censusEvents().append(QStringLiteral("created %1").arg(QLatin1String(tag)));
}

void PluginCensus::deleted(const char* tag)
{
    censusEvents().append(QStringLiteral("deleted %1").arg(QLatin1String(tag)));
}

// The hook name comes before the tag, so a name "BC" with tag "main" gives "BC main", the form
// pluginRun expects.
void PluginCensus::hook(const char* tag, const char* name)
{
    censusEvents().append(QStringLiteral("%1 %2").arg(QLatin1String(name), QLatin1String(tag)));
}

// Records how many objects of the tag are alive at unload, counted from the list so far: after
// "created main" and "deleted main" it logs "unloaded main live 0".
void PluginCensus::unloaded(const char* tag)
{
    const QString name = QLatin1String(tag);
    censusEvents().append(QStringLiteral("unloaded %1 live %2").arg(name).arg(live(name)));
}

QStringList PluginCensus::events()
{
    return censusEvents();
}

// Counts exact matches only, created lines minus deleted lines, e.g. two "created twin" and one
// "deleted twin" give 1.
int PluginCensus::live(const QString& tag)
{
    return censusEvents().count(QStringLiteral("created ") + tag)
        - censusEvents().count(QStringLiteral("deleted ") + tag);
}

void PluginCensus::reset()
{
    censusEvents().clear();
}

class TestMathExtension : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void pluginRun();
    void samePluginName();
    void switchedOff();
    void pluginNames_data();
    void pluginNames();
    void notALibrary();
    void destroyingUnloads();
    void reinitialising();

    void ratioAccessors();
    void matrixAccessors();
    void binAccessors();
};

void TestMathExtension::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("kt7.ktmath.debug=false"));
}

void TestMathExtension::init()
{
    // Qt calls init before each test function and each data row, so every expected event list
    // starts empty.
    PluginCensus::reset();
}

void TestMathExtension::pluginRun()
{
    // The plug-in list and switch go through a temporary ini file and are read back through the
    // getters, so Initialize receives what SettingsDevice stores.
    TempIniFile deviceFile(QStringLiteral("device.ini"));
    SettingsDevice device;
    device.setFilePath(deviceFile.path());
    device.setMathExtNameList(QStringLiteral("kt7mathtest"));
    device.setMathExtEnabled(true);

    {
        // Scoped so the Evaluation is destroyed before the final check, which expects its deletion
        // and unload events.
        Evaluation evaluation;
        QVERIFY(evaluation.Initialize(device.getMathExtNameList(), device.getMathExtEnabled(), kPluginDir));
        RunInfo run;
        setUpRun(run, methodWithPlugin({QStringLiteral("kt7mathtest")}), referenceDips());
        QVERIFY(evaluation.AttachRawData(&run));
        QCOMPARE(evaluation.EvalData(), 0);
        QVERIFY(evaluation.DetachRawData());

        // Creation happens in Initialize; EvalData then calls the hooks in the order BC, AC,
        // matrix.
        QCOMPARE(PluginCensus::events(),
                 QStringList({"created main", "BC main", "AC main", "matrix main"}));
        const TParameterResult& t = run.resultData()->ParameterResult().at(0);
        // The plug-in's ratio 1.00 replaces the evaluated 0.50, which stays in the Org field;
        // likewise the method result becomes "PLUGIN" with "POSITIVE" kept as original.
        QCOMPARE(t.ratioBc.text, QStringLiteral("1.00"));
        QVERIFY(qAbs(t.ratioBcOrg.value - 0.5) < 1e-3);
        QCOMPARE(t.ratioBcOrg.text, QStringLiteral("0.50"));
        QVERIFY(t.ratioBcOrg.isSet);
        QCOMPARE(t.concentration.text, QStringLiteral("100.0"));
        QCOMPARE(t.concentrationWithDilutionFactor.text, QStringLiteral("200.0"));
        QCOMPARE(run.resultData()->MethodResult(), QStringLiteral("PLUGIN"));
        QCOMPARE(run.resultData()->MethodResultOrg(), QStringLiteral("POSITIVE"));
    }
    // mid(4) skips the four run events; the object is deleted before its library is unloaded, with
    // none left alive.
    QCOMPARE(PluginCensus::events().mid(4), QStringList({"deleted main", "unloaded main live 0"}));
}

void TestMathExtension::samePluginName()
{
    Evaluation evaluation;
    // Both libraries are loaded, twin first; the method names kt7mathtest, yet the expected events
    // show the hooks running on twin.
    QVERIFY(evaluation.Initialize(QStringLiteral("kt7mathtwin kt7mathtest"), true, kPluginDir));
    RunInfo run;
    setUpRun(run, methodWithPlugin({QStringLiteral("kt7mathtest")}), referenceDips());
    QVERIFY(evaluation.AttachRawData(&run));
    QCOMPARE(evaluation.EvalData(), 0);
    evaluation.DetachRawData();
    QCOMPARE(PluginCensus::events(),
             QStringList({"created twin", "created main", "BC twin", "AC twin", "matrix twin"}));

    // Two different plug-ins named by one method: neither runs.
    PluginCensus::reset();
    // Three items with the blank one in the middle.
    setUpRun(run, methodWithPlugin({QStringLiteral("kt7mathtest"), QString(), QStringLiteral("other")}),
             referenceDips());
    QVERIFY(evaluation.AttachRawData(&run));
    QCOMPARE(evaluation.EvalData(), 0);
    evaluation.DetachRawData();
    // Empty because reset cleared the creation events, so this shows that no hook ran.
    QVERIFY(PluginCensus::events().isEmpty());
    // "POSITIVE" is the result pluginRun sees kept as original, the evaluation's own result.
    QCOMPARE(run.resultData()->MethodResult(), QStringLiteral("POSITIVE"));
}

void TestMathExtension::switchedOff()
{
    Evaluation evaluation;
    // With the switch off Initialize still succeeds but loads nothing, as the empty census shows.
    QVERIFY(evaluation.Initialize(QStringLiteral("kt7mathtest"), false, kPluginDir));
    QVERIFY(PluginCensus::events().isEmpty());

    RunInfo run;
    setUpRun(run, methodWithPlugin({QStringLiteral("kt7mathtest")}), referenceDips());
    // A run whose method asks for a plug-in then fails to attach, with error 25 naming that
    // plug-in.
    QVERIFY(!evaluation.AttachRawData(&run));
    QCOMPARE(evaluation.lastError().moduleId(), QStringLiteral("XERA10-SF-0010"));
    QCOMPARE(evaluation.lastError().number(), 25);
    QCOMPARE(evaluation.lastError().text(),
             QStringLiteral("Plugin kt7mathtest is not installed. Test can not be executed."));
    // The run is not evaluated: its results stay as reset.
    QCOMPARE(run.resultData()->MethodResult(), QStringLiteral("INVALID"));
    QVERIFY(run.resultData()->ParameterResult().at(0).peakResult.text.isEmpty());

    // The same error without any loader.
    Evaluation uninitialised;
    QVERIFY(!uninitialised.AttachRawData(&run));
    QCOMPARE(uninitialised.lastError().number(), 25);
}

void TestMathExtension::pluginNames_data()
{
    QTest::addColumn<QString>("names");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("errorText");
    QTest::addColumn<QStringList>("events");

    const QString dir = kPluginDir;
    // Error 23 carries the path tried and error 22 the bare name; success gives 0 and an empty
    // text, with libraries created in list order.
    QTest::newRow("one") << "kt7mathtest" << 0 << "" << QStringList{"created main"};
    QTest::newRow("two in order") << "kt7mathtest kt7mathtwin" << 0 << ""
                                  << QStringList{"created main", "created twin"};
    // Two spaces leave an empty name between, so the path becomes the folder plus "/lib.so";
    // kt7mathtest, listed before it, was already created.
    QTest::newRow("two blanks") << "kt7mathtest  kt7mathtwin" << 23 << dir + "/lib.so"
                                << QStringList{"created main"};
    // An empty list with the switch on fails, unlike reinitialising, where an empty list with the
    // switch off succeeds.
    QTest::newRow("empty list") << "" << 23 << dir + "/lib.so" << QStringList{};
    // Paths are "lib" + name + ".so" in the plug-in folder, e.g. kt7mathnothere gives
    // libkt7mathnothere.so.
    QTest::newRow("missing file") << "kt7mathnothere" << 23 << dir + "/libkt7mathnothere.so"
                                  << QStringList{};
    // A name holding "../" is refused with the joined path as text, and nothing is loaded.
    QTest::newRow("name leaving the folder") << "../ktmath/plugins/kt7mathtest" << 23
                                             << dir + "/lib../ktmath/plugins/kt7mathtest.so"
                                             << QStringList{};
    QTest::newRow("no loadObject") << "kt7mathnoentry" << 22 << "kt7mathnoentry" << QStringList{};
    // The object and library of the failed type test are released.
    QTest::newRow("wrong type") << "kt7mathwrongtype" << 22 << "kt7mathwrongtype"
                                << QStringList{"created wrongtype", "deleted wrongtype",
                                               "unloaded wrongtype live 0"};
}

void TestMathExtension::pluginNames()
{
    QFETCH(QString, names);
    QFETCH(int, error);
    QFETCH(QString, errorText);
    QFETCH(QStringList, events);

    // Created before the Evaluation, so every message Initialize logs is counted.
    LogCapture log;
    Evaluation evaluation;
    // Initialize returns true exactly when the row expects error 0.
    QCOMPARE(evaluation.Initialize(names, true, kPluginDir), error == 0);
    QCOMPARE(evaluation.lastError().number(), error);
    QCOMPARE(evaluation.lastError().text(), errorText);
    QCOMPARE(PluginCensus::events(), events);
    if (error == 23) // refused before the system loader sees the path
        QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("Dynamic loader failed")), 0);
}

void TestMathExtension::notALibrary()
{
    // A file with a matching name but text content passes the name check and reaches the system
    // loader, which fails it.
    QTemporaryDir dir;
    QFile junk(dir.filePath(QStringLiteral("libkt7junk.so")));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("not a library");
    junk.close();

    // Drives the loader directly, without an Evaluation.
    MathExtensionLoader loader;
    QVERIFY(!loader.init(QStringLiteral("kt7junk"), true, dir.path()));
    QCOMPARE(loader.lastError().number(), 21);
    QCOMPARE(loader.lastError().text(), junk.fileName());
    QCOMPARE(loader.count(), 0);
}

void TestMathExtension::destroyingUnloads()
{
    // On the heap so the moment of destruction is explicit.
    auto* evaluation = new Evaluation;
    QVERIFY(evaluation->Initialize(QStringLiteral("kt7mathtest kt7mathtwin"), true, kPluginDir));
    QCOMPARE(PluginCensus::live("main") + PluginCensus::live("twin"), 2);
    delete evaluation;
    // Release follows the list order, each object deleted before its library is unloaded.
    QCOMPARE(PluginCensus::events(),
             QStringList({"created main", "created twin", "deleted main", "unloaded main live 0",
                          "deleted twin", "unloaded twin live 0"}));
}

void TestMathExtension::reinitialising()
{
    Evaluation evaluation;
    QVERIFY(evaluation.Initialize(QStringLiteral("kt7mathtest"), true, kPluginDir));
    // A second Initialize fully releases the previous plug-in before creating the new one.
    QVERIFY(evaluation.Initialize(QStringLiteral("kt7mathtwin"), true, kPluginDir));
    QCOMPARE(PluginCensus::events(),
             QStringList({"created main", "deleted main", "unloaded main live 0", "created twin"}));
    // An empty list with the switch off succeeds and releases twin too.
    QVERIFY(evaluation.Initialize(QString(), false, kPluginDir));
    QCOMPARE(PluginCensus::live("twin"), 0);
}

void TestMathExtension::ratioAccessors()
{
    ProbeExtension probe;
    double value = 0;
    bool valid = false;
    QString unit;
    int state = 0;
    int format = 0;
    LogCapture log;
    // Before AttachResult there are no results, so the read fails and logs "not found" once.
    QVERIFY(!probe.ReadResultRatioBC(QStringLiteral("T"), 1, value, valid, unit, state, format));
    QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("not found")), 1);

    RunInfo run;
    setUpRun(run, referenceMethod(), referenceDips());
    QVector<TParameterResult>& results = run.resultData()->ParameterResult();
    // Two parameter slots with only the second filled, so any read that returns these values
    // landed on it.
    results.resize(2);
    results[1].ratioBc.SetResult(0.25, true, QStringLiteral("u"), QStringLiteral("~"), 2);
    results[1].ratioAc.SetResult(4.0, true, QString(), QStringLiteral("~"), 2);
    results[1].format = 3;
    probe.AttachMethod(run.methodData());
    probe.AttachResult(&results, &run.resultData()->MethodResult(), &run.resultData()->MethodResultOrg());
    probe.SetInvalidString(QStringLiteral("~"));

    // By name or by 1-based position.
    QVERIFY(probe.ReadResultRatioBC(QStringLiteral("C"), 0, value, valid, unit, state, format));
    // Name "C" with position 0 reaches the second slot, the parameter binAccessors shows as number
    // 2.
    QCOMPARE(value, 0.25);
    QCOMPARE(unit, QStringLiteral("u"));
    QCOMPARE(format, 3);
    // An empty name falls back to position 2, the same slot.
    QVERIFY(probe.ReadResultRatioAC(QString(), 2, value, valid, unit, state, format));
    QCOMPARE(value, 4.0);
    // An unknown name fails with position 0 and with position 3; each failed read logs.
    QVERIFY(!probe.ReadResultRatioAC(QStringLiteral("nobody"), 0, value, valid, unit, state, format));
    QVERIFY(!probe.ReadResultRatioAC(QStringLiteral("nobody"), 3, value, valid, unit, state, format));
    QVERIFY(log.count(QtCriticalMsg, QStringLiteral("Failed read parameter")) >= 2);

    // The Org field keeps the first value after two writes.
    QVERIFY(probe.WriteResultRatioBC(QStringLiteral("C"), 0, 1.0, true, QString(), 0, -1));
    // State -5 lands in binResultState, while format stays 3 after both BC writes.
    QVERIFY(probe.WriteResultRatioBC(QStringLiteral("C"), 0, 2.0, true, QString(), -5, 1));
    QCOMPARE(results[1].ratioBcOrg.value, 1.0);
    QVERIFY(results[1].ratioBcOrg.isSet);
    QCOMPARE(results[1].ratioBc.text, QStringLiteral("2.0"));
    QCOMPARE(results[1].binResultState, -5);
    QCOMPARE(results[1].format, 3);

    // The value is marked invalid, so the text becomes the "~" given to SetInvalidString, with
    // precision still 2 and ratioAcOrg at the 4.0 set up before.
    QVERIFY(probe.WriteResultRatioAC(QString(), 2, 7.0, false, QStringLiteral("u"), 0, -1));
    QCOMPARE(results[1].ratioAc.text, QStringLiteral("~"));
    QCOMPARE(results[1].ratioAc.precision, 2);
    QCOMPARE(results[1].ratioAcOrg.value, 4.0);
    QCOMPARE(results[1].format, -1);
    // An empty name with position 0 matches no slot, so this write fails and logs once.
    QVERIFY(!probe.WriteResultRatioAC(QString(), 0, 7.0, false, QString(), 0, 2));
    QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("Failed write parameter")), 1);
}

void TestMathExtension::matrixAccessors()
{
    ProbeExtension probe;
    QString text = QStringLiteral("x");
    // Without AttachResult there is no result string to read or write.
    QVERIFY(!probe.ReadResultEvalMatrix(text));
    QVERIFY(!probe.WriteResultEvalMatrix(text));

    QString result = QStringLiteral("POSITIVE");
    QString original = QStringLiteral("INVALID");
    QVector<TParameterResult> results;
    probe.AttachResult(&results, &result, &original);
    // Reads the method result, not the original.
    QVERIFY(probe.ReadResultEvalMatrix(text));
    QCOMPARE(text, QStringLiteral("POSITIVE"));
    QString first = QStringLiteral("A");
    QString second = QStringLiteral("B");
    // The first write also sets the original; the second changes only the result.
    QVERIFY(probe.WriteResultEvalMatrix(first));
    QVERIFY(probe.WriteResultEvalMatrix(second));
    QCOMPARE(result, QStringLiteral("B"));
    QCOMPARE(original, QStringLiteral("A"));
    // The hooks report the plug-in's result.
    QVERIFY(probe.ExecuteRatioACFinished());
    QVERIFY(!probe.ExecuteRatioBCFinished());
    QCOMPARE(probe.PluginName(), "probe");
}

void TestMathExtension::binAccessors()
{
    ProbeExtension probe;
    double limit = 0;
    QString text;
    int count = 0;
    // With no method attached every bin and name query fails.
    QVERIFY(!probe.GetBinLimit(1, 1, limit, text));
    QVERIFY(!probe.GetBinLimitCount(1, count));
    QVERIFY(!probe.GetParamName(1, text));

    const Method method = referenceMethod();
    probe.AttachMethod(&method);
    // Parameter and bin numbers start at 1; parameter 1 has two bins, the last with the largest
    // double as limit.
    QVERIFY(probe.GetBinLimit(1, 1, limit, text));
    QCOMPARE(limit, 10.0);
    QCOMPARE(text, QStringLiteral("neg"));
    QVERIFY(probe.GetBinLimit(1, 2, limit, text));
    QCOMPARE(limit, std::numeric_limits<double>::max());
    QCOMPARE(text, QStringLiteral("pos"));
    // Bin 3 and parameter 9 lie past the method's tables.
    QVERIFY(!probe.GetBinLimit(1, 3, limit, text));
    QVERIFY(!probe.GetBinLimit(9, 1, limit, text));
    QVERIFY(probe.GetBinLimitCount(2, count));
    QCOMPARE(count, 2);
    // Names by 1-based number too: 2 is "C", the name ratioAccessors looks up, and 3 is past the
    // parameters.
    QVERIFY(probe.GetParamName(2, text));
    QCOMPARE(text, QStringLiteral("C"));
    QVERIFY(!probe.GetParamName(3, text));
}

QTEST_GUILESS_MAIN(TestMathExtension)
#include "tst_mathextension.moc"
