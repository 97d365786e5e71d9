/*
 * Tests the initialization check on a simulated instrument. It covers the lighting check, then the
 * LED brightness check and adjustment, then the linearity check, and finally the SD-card check.
 * CaptureCounter replaces the drawer-check factory for its lifetime, so every capture's drawer
 * check is counted and can trigger a cancel. phasesLogged reads the debug log to see which phases
 * reported success, and in what order. Data rows vary reference offsets, card presence and colour
 * lists to show which failure ends the run, which linearity warning is kept, and how far the
 * captures get.
 */
#include <functional>
#include <memory>

#include <QtTest>

#include "camera/drawercheck.h"
#include "camera/workflowcontrol.h"
#include "common/settings_calibration.h"
#include "common/settings_lighting.h"
#include "imageprocessingworkflow/calibration/initializationcheckcommand.h"
#include "imageprocessingworkflow/framework/pipelinecontext.h"
#include "tests/support/inifiletext.h"
#include "tests/support/measurement/checkbench.h"
#include "tests/support/programlogcapture.h"
#include "tests/support/workflow/commandexchange.h"

using namespace KT7ImgProcWorkflow;
using KT7Test::CheckBench;
using KT7Test::CommandAnswer;

namespace {

const QString redWarning5 = QStringLiteral("LinearityCheckCommand: Linearity Check for 5% gray value reference failed "
                                           "on warning level!\nPlease clean the gray value references!");
const QString greenBlocking50 =
    QStringLiteral("LinearityCheckCommand: Linearity Check for 50% gray value reference failed!");

// Counts the captures' drawer checks while it lives (they all pass) and
// cancels the workflow control at the first, when it has one.
class CaptureCounter
{
public:
    explicit CaptureCounter(WorkflowControl* cancel = nullptr)
        : m_state(std::make_shared<State>())
    {
        m_state->cancel = cancel;
        const std::shared_ptr<State> state = m_state;
        // The previous factory is kept so the destructor can restore it.
        m_replaced = DrawerCheck::registerFactory([state] { return std::make_unique<Check>(state); });
    }
    // Restoring in the destructor limits the replacement to the counter's scope. Copying is
    // deleted because a copy would restore the factory twice.
    ~CaptureCounter() { DrawerCheck::registerFactory(std::move(m_replaced)); }
    CaptureCounter(const CaptureCounter&) = delete;
    CaptureCounter& operator=(const CaptureCounter&) = delete;

    int captures() const { return m_state->calls; }

private:
    // Shared through shared_ptr so checks the factory made stay valid even if they outlive the
    // counter.
    struct State
    {
        WorkflowControl* cancel = nullptr;
        int calls = 0;
    };
    class Check : public DrawerCheck
    {
    public:
        explicit Check(std::shared_ptr<State> state)
            : m_state(std::move(state))
        {
        }
        bool drawerIsInserted(const cv::Mat&) override
        {
            // The count is incremented before the comparison, so only the very first check
            // cancels, and only when a control was given.
            if (++m_state->calls == 1 && m_state->cancel)
                m_state->cancel->cancelTask();
            // Always reports the drawer as inserted, so captures never fail on the drawer.
            return true;
        }
        int errorCode() const override { return 0; }
        QString errorMessage() const override { return QString(); }

    private:
        std::shared_ptr<State> m_state;
    };

    std::shared_ptr<State> m_state;
    DrawerCheck::Factory m_replaced;
};

const QStringList phaseLines{QStringLiteral("LED Check successfully passed!"),
                             QStringLiteral("LED-Brightness Check & Adjustment successfully passed!"),
                             QStringLiteral("Linearity Check successfully passed!"),
                             QStringLiteral("Initialization Check successfully passed!")};

QStringList phasesLogged(const KT7Test::ProgramLogCapture& log)
{
    QStringList found;
    for (const QString& line : log.lines("debug")) {
        // Keeps only the four phase lines in log order, so comparing with phaseLines checks their
        // order as well as their presence.
        if (phaseLines.contains(line))
            found << line;
    }
    return found;
}

} // namespace

// The initialization check on the simulated instrument: the phases in
// order, where each failure ends it, and the linearity warnings it keeps.
class TestInitializationCheckCommand : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void allChecksPass();
    void sdCardMissing();
    void brokenGroupStopsBeforeAnyCapture();
    void linearity_data();
    void linearity();
    void onlyTheListedColors_data();
    void onlyTheListedColors();
    void shortExposureIsAdjusted();
    void cancelEndsBeforeTheNextPhase();
};

void TestInitializationCheckCommand::cleanup()
{
    KT7Test::studioPipeline().clear();
}

void TestInitializationCheckCommand::allChecksPass()
{
    CheckBench bench;
    QVERIFY(bench.isValid());
    const CaptureCounter counter;
    KT7Test::ProgramLogCapture log;
    const CommandAnswer answer = KT7Test::exchange(InitializationCheck, {{QStringLiteral("V"), QStringLiteral("1.0.0")}});
    QVERIFY2(answer.type == 0, answer.payload.constData());
    QCOMPARE(answer.tag, 25);
    QCOMPARE(answer.reply, (QJsonObject{{QStringLiteral("V"), 1}, {QStringLiteral("Success"), true},
                                        {QStringLiteral("ErrorMessage"), QStringLiteral("Could not execute command!")}}));
    QCOMPARE(phasesLogged(log), phaseLines);
    // Red, green, blue in each of the two phases.
    QCOMPARE(counter.captures(), 6);
    // A passing run reaches the SD-card check.
    QVERIFY(bench.sdCardChecked());
}

void TestInitializationCheckCommand::sdCardMissing()
{
    CheckBench bench;
    QVERIFY(bench.isValid());
    bench.setCardPresent(false);
    PipelineContext pipeline;
    InitializationCheckCommand check;
    QVERIFY(!check.execute(pipeline));
    QVERIFY(!check.success());
    // The missing card gives module XERA10-SF-0009 and code 26.
    QCOMPARE(check.getErrorInfo().moduleId(), QStringLiteral("XERA10-SF-0009"));
    QCOMPARE(check.errorCode(), 26);
    QVERIFY2(check.errorMessage().contains(QStringLiteral("not found")), qPrintable(check.errorMessage()));
}

void TestInitializationCheckCommand::brokenGroupStopsBeforeAnyCapture()
{
    // Group 2's red efficiency of 0 makes the lighting check fail first. No capture is made and
    // the SD card is never reached.
    CheckBench bench(CheckBench::efficiency(2, Global::Red, 0.0));
    QVERIFY(bench.isValid());
    const CaptureCounter counter;
    PipelineContext pipeline;
    InitializationCheckCommand check;
    QVERIFY(!check.execute(pipeline));
    QCOMPARE(check.errorCode(), 33);
    QCOMPARE(check.errorMessage(), QStringLiteral("Lighting group 2 seems to be broken!"));
    QCOMPARE(check.getErrorInfo().moduleId(), QStringLiteral("XERA10-SF-0030"));
    QCOMPARE(counter.captures(), 0);
    QVERIFY(!bench.sdCardChecked());
}

void TestInitializationCheckCommand::linearity_data()
{
    QTest::addColumn<QVector<double>>("offsets"); // 5 %, 50 %, 90 % for red, green, blue
    QTest::addColumn<bool>("card");
    QTest::addColumn<QString>("module");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("captures");
    QTest::addColumn<bool>("sdCardChecked");

    // Every linearity outcome except a missing card reports this module id.
    const QString commands = QStringLiteral("XERA10-SF-0030");
    QTest::newRow("all within tolerance") << QVector<double>{0, 0, 0, 0, 0, 0, 0, 0, 0} << true << commands << 0
                                          << QString() << 6 << true;
    QTest::newRow("red warns, green and blue pass")
        << QVector<double>{4.5, 0, 0, 0, 0, 0, 0, 0, 0} << true << commands << 14 << redWarning5 << 6 << true;
    QTest::newRow("red warns, green blocks")
        << QVector<double>{4.5, 0, 0, 0, 8, 0, 0, 0, 0} << true << commands << 13 << greenBlocking50 << 5 << false;
    QTest::newRow("red and blue warn: red's warning")
        << QVector<double>{4.5, 0, 0, 0, 0, 0, -4.5, 0, 0} << true << commands << 14 << redWarning5 << 6 << true;
    QTest::newRow("red warns, no SD card")
        << QVector<double>{4.5, 0, 0, 0, 0, 0, 0, 0, 0} << false << QStringLiteral("XERA10-SF-0009") << 26
        << QString() << 6 << true;
}

void TestInitializationCheckCommand::linearity()
{
    QFETCH(QVector<double>, offsets);
    QFETCH(bool, card);
    QFETCH(QString, module);
    QFETCH(int, code);
    QFETCH(QString, message);
    QFETCH(int, captures);
    QFETCH(bool, sdCardChecked);

    CheckBench bench;
    QVERIFY(bench.isValid());
    bench.setCardPresent(card);
    for (const Global::Color color : {Global::Red, Global::Green, Global::Blue}) {
        // Offsets are laid out three per colour, indexed by the colour's value times 3.
        const int at = 3 * color;
        QVERIFY(bench.setReferences(color, offsets[at], offsets[at + 1], offsets[at + 2]));
    }
    const CaptureCounter counter;
    PipelineContext pipeline;
    InitializationCheckCommand check;
    // execute returns true only for rows expecting code 0, which stop before the error checks.
    QCOMPARE(check.execute(pipeline), code == 0);
    QCOMPARE(counter.captures(), captures);
    QCOMPARE(bench.sdCardChecked(), sdCardChecked);
    if (code == 0)
        return;
    QCOMPARE(check.getErrorInfo().moduleId(), module);
    QCOMPARE(check.errorCode(), code);
    if (!message.isEmpty())
        QCOMPARE(check.errorMessage(), message);
}

void TestInitializationCheckCommand::onlyTheListedColors_data()
{
    QTest::addColumn<QVector<int>>("colors");
    QTest::addColumn<int>("captures");
    // One listed colour means one capture in each of the two capturing phases.
    QTest::newRow("green") << QVector<int>{Global::Green} << 2;
    QTest::newRow("none: lighting check and SD card only") << QVector<int>{} << 0;
}

void TestInitializationCheckCommand::onlyTheListedColors()
{
    QFETCH(QVector<int>, colors);
    QFETCH(int, captures);
    CheckBench bench;
    QVERIFY(bench.isValid());
    std::vector<Global::Color> list;
    for (int color : colors)
        list.push_back(static_cast<Global::Color>(color));
    QVERIFY(bench.setColors(list));
    const CaptureCounter counter;
    KT7Test::ProgramLogCapture log;
    PipelineContext pipeline;
    InitializationCheckCommand check;
    QVERIFY2(check.execute(pipeline), qPrintable(check.errorMessage()));
    QCOMPARE(counter.captures(), captures);
    QVERIFY(bench.sdCardChecked());
    // The lighting check still tests every colour.
    QCOMPARE(log.lines("debug").filter(QStringLiteral("Checking LED color")).size(), 12);
}

void TestInitializationCheckCommand::shortExposureIsAdjusted()
{
    // Green at brightness 30 needs 18 000 µs, below the preferred 20 000.
    CheckBench bench(CheckBench::efficiency(0, Global::Green, 5.0 / 3.0));
    QVERIFY(bench.isValid());
    PipelineContext pipeline;
    InitializationCheckCommand check;
    QVERIFY2(check.execute(pipeline), qPrintable(check.errorMessage()));
    // The ini file stores 18 for green, matching 18 000 µs in milliseconds.
    QCOMPARE(KT7Test::iniValueOnDisk(bench.instrument.calibration().filePath(), QStringLiteral("Lighting/Green")),
             QByteArray("18"));
    // Red's brightness stays at 30; only green's setting changes.
    QCOMPARE(bench.instrument.lighting().brightnessRed(), 30);
}

void TestInitializationCheckCommand::cancelEndsBeforeTheNextPhase()
{
    CheckBench bench;
    QVERIFY(bench.isValid());
    WorkflowControl control;
    // Cancelled at the first capture of the brightness phase.
    const CaptureCounter counter(&control);
    KT7Test::ProgramLogCapture log;
    PipelineContext pipeline;
    InitializationCheckCommand check;
    check.setWorkflowControl(&control);
    QVERIFY(!check.execute(pipeline));
    QCOMPARE(check.errorCode(), int(CheckCancelled));
    // The first capture cancels the control, yet all three brightness captures run. The cancel
    // takes effect only between phases.
    QCOMPARE(counter.captures(), 3);
    // The LED and brightness phases still log success; linearity and the final line never appear.
    QCOMPARE(phasesLogged(log), phaseLines.mid(0, 2));
    QVERIFY(!bench.sdCardChecked());
}

int main(int argc, char** argv)
{
    // Every row runs the whole chain on the simulated instrument, which takes
    // minutes per function under the sanitizers on a loaded machine.
    qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number(900 * 1000));
    QCoreApplication application(argc, argv);
    TestInitializationCheckCommand test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_initializationcheckcommand.moc"
