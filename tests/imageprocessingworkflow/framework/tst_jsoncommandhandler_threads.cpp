/*
 * Runs JsonCommandHandlers on a worker thread while the main thread acts on the same
 * PipelineContext or WorkflowControl. GateCommand and PollingCommand set g_gateEntered when they
 * start, and the main thread spins on that flag before it acts. The first test sends a studio
 * message while a three-step measurement is running. It then requires the studio probe to be
 * recorded after all three steps. The second test cancels a polling command and expects status 2
 * with error number 6.
 */
#include <QtTest>

#include <atomic>
#include <thread>

#include "camera/workflowcontrol.h"
#include "common/cameralock.h"
#include "imageprocessingworkflow/framework/jsoncommandhandler.h"
#include "imageprocessingworkflow/framework/pipelinecontext.h"
#include "tests/support/logcapture.h"
#include "tests/support/programlogcapture.h"
#include "tests/support/workflow/commandregistration.h"
#include "tests/support/workflow/envelope.h"
#include "tests/support/workflow/replyrecorder.h"
#include "tests/support/workflow/scriptedcommand.h"

using namespace KT7ImgProcWorkflow;
using KT7Test::ScriptedCommand;

namespace {

// Atomic because the worker thread sets it and the main thread reads it; each round resets it
// before starting a worker.
std::atomic<bool> g_gateEntered{false};

// Tells the test that the measurement's message is running, then takes its time.
class GateCommand : public ScriptedCommand
{
public:
    GateCommand()
        : ScriptedCommand(CalculatePeakCurve)
    {
    }

protected:
    // Raises the gate and then sleeps 3 ms, so the studio message arrives while this step is still
    // running.
    bool run(PipelineContext& pipeline) override
    {
        g_gateEntered = true;
        QThread::msleep(3);
        return ScriptedCommand::run(pipeline);
    }
};

// Polls the cancel flag like a long search.
class PollingCommand : public ScriptedCommand
{
public:
    PollingCommand()
        : ScriptedCommand(FindBarcode)
    {
    }

protected:
    // Spins until the workflow control stops allowing the task, then records an error and reports
    // failure.
    bool run(PipelineContext&) override
    {
        g_gateEntered = true;
        while (workflowControl()->continueWithTask())
            std::this_thread::yield();
        setError(BarcodeNotFound, QStringLiteral("Could not find barcode"));
        return false;
    }
};

QString step(qint64 tag, const QString& name, const QString& action = QStringLiteral("ok"))
{
    return KT7Test::serializedCommand(tag, QJsonObject{{"V", "1.0.0"}, {"Name", name}, {"Do", action}});
}

// Busy-waits with no timeout, so a command that never starts hangs the test.
void waitForGate()
{
    while (!g_gateEntered)
        std::this_thread::yield();
}

} // namespace

class TestJsonCommandHandlerThreads : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void studioMessageSeesTheFinishedPipeline();
    void cancelReachesARunningCommand();

private:
    // Held as a member so the registrations from initTestCase stay in place for every test.
    KT7Test::CommandRegistration m_registration;
};

void TestJsonCommandHandlerThreads::initTestCase()
{
    QVERIFY(m_registration.addScripted(FindAssayArea));
    QVERIFY(m_registration.addScripted(FindCassette));
    QVERIFY(m_registration.add(CalculatePeakCurve, [] { return new GateCommand(); }));
    QVERIFY(m_registration.add(FindBarcode, [] { return new PollingCommand(); }));
}

void TestJsonCommandHandlerThreads::studioMessageSeesTheFinishedPipeline()
{
    KT7Test::LogCapture qtLog;
    KT7Test::ProgramLogCapture log;
    const QByteArray ipm = KT7Test::envelope(
        {step(FindCassette, "cassette"), step(CalculatePeakCurve, "curve"), step(FindAssayArea, "area")});
    const QByteArray studio = KT7Test::envelope({step(FindAssayArea, "probe", "probe")});

    PipelineContext pipeline;
    for (int round = 0; round < 100; ++round) {
        // Clears records so probes() reflects only this round.
        ScriptedCommand::resetRecords();
        {
            // The lock is held only while clearing the shared pipeline and is released before the
            // worker starts.
            const Kt7Util::CameraLock lock;
            pipeline.clear();
        }
        g_gateEntered = false;
        int ipmStatus = 0;
        // Captures by reference; ipmStatus is written before join() and read after it.
        std::thread worker([&] {
            WorkflowControl control;
            JsonCommandHandler measurement(pipeline);
            measurement.setWorkflowControl(&control);
            measurement.onHandleCommand(ipm);
            ipmStatus = measurement.status();
        });
        waitForGate();
        JsonCommandHandler handler(pipeline);
        KT7Test::ReplyRecorder recorder(&handler);
        // Runs only after the gate, so it overlaps the curve step of the measurement.
        handler.onHandleCommand(studio);
        worker.join();

        QCOMPARE(ipmStatus, 1);
        QCOMPARE(handler.status(), 1);
        QCOMPARE(recorder.events, QStringList({"reply", "close"}));
        // A single record listing the studio probe after all three measurement steps.
        QCOMPARE(ScriptedCommand::probes(), QStringList{"cassette,curve,area,probe"});
    }
}

void TestJsonCommandHandlerThreads::cancelReachesARunningCommand()
{
    KT7Test::LogCapture qtLog;
    KT7Test::ProgramLogCapture log;
    PipelineContext pipeline;
    for (int round = 0; round < 50; ++round) {
        g_gateEntered = false;
        // Shared by reference with the worker and outlives join().
        WorkflowControl control;
        int status = 0;
        int errorNumber = 0;
        std::thread worker([&] {
            JsonCommandHandler measurement(pipeline);
            measurement.setWorkflowControl(&control);
            measurement.onHandleCommand(KT7Test::envelope({step(FindBarcode, "search"), step(FindCassette, "never")}));
            status = measurement.status();
            errorNumber = measurement.getErrorInfo().number();
        });
        waitForGate();
        // Sent only once the polling command is inside its loop.
        control.cancelTask();
        worker.join();
        QCOMPARE(status, 2);
        QCOMPARE(errorNumber, 6);
    }
}

QTEST_GUILESS_MAIN(TestJsonCommandHandlerThreads)
#include "tst_jsoncommandhandler_threads.moc"
