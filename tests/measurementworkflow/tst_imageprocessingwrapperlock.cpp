/*
 * This test checks that a studio capture made on the test's thread waits for the wrapper's
 * scanCuveList on another thread sharing the camera. runConcurrently runs kRounds rounds, each
 * with one sample scan and one studio capture. A drawer observer and a recording linearity check
 * write to one shared Events trail. Semaphores make the studio send only once the sample capture
 * has begun, and the next sample wait for the studio's round to end. Every round's trail must then
 * read sample capture, linearity check, studio capture.
 */
#include <QtTest>

#include <QMutex>
#include <QSemaphore>
#include <QThread>

#include "tests/measurementworkflow/wrapperfixture.h"
#include "tests/support/concurrentrounds.h"
#include "tests/support/measurement/instrumentipm.h"
#include "tests/support/programlogcapture.h"
#include "tests/support/simcamera/instrumentbench.h"
#include "tests/support/simcamera/scripteddrawercheck.h"
#include "tests/support/workflow/commandexchange.h"
#include "tests/support/workflow/commandregistration.h"

using namespace KT7ImgProcWorkflow;
using namespace KT7Test;

namespace {

// Runs the round many times so that a wrong order would surface under varying thread timing.
const int kRounds = 12;

// What ran, in order, from both threads.
class Events
{
public:
    // The mutex is needed because the sample thread, the studio thread and the observer all add
    // entries.
    void add(const QString& event)
    {
        const QMutexLocker locker(&m_mutex);
        m_events << event;
    }
    // Returns the entries and empties the trail under one lock, so each round starts with an empty
    // trail.
    QStringList take()
    {
        const QMutexLocker locker(&m_mutex);
        return std::exchange(m_events, QStringList());
    }

private:
    QMutex m_mutex;
    QStringList m_events;
};

// The linearity check of the sample, noting when it runs on the camera.
class RecordingCheck : public ScriptedCommand
{
public:
    explicit RecordingCheck(Events& trail)
        : ScriptedCommand(LinearityCheck)
        , m_trail(trail)
    {
        // Only the version is given, so the check runs with its defaults and passes.
        fromJson(QJsonObject{{"V", "1.0.0"}});
    }

protected:
    bool run(PipelineContext& pipeline) override
    {
        // Recorded before the check runs, so the entry marks its start on the camera.
        m_trail.add(QStringLiteral("linearity check"));
        return ScriptedCommand::run(pipeline);
    }

private:
    Events& m_trail;
};

} // namespace

// A studio message and the measurement's image processing on the same camera.
class TestImageProcessingWrapperLock : public QObject
{
    Q_OBJECT
private slots:
    void studioCaptureWaitsForTheWrapperOperation();
};

void TestImageProcessingWrapperLock::studioCaptureWaitsForTheWrapperOperation()
{
    // Keeps the log quiet during the concurrent rounds.
    KT7Test::setProgramLogThreshold(KT7Test::ProgramLogLevel::Warning);
    InstrumentBench bench;
    QVERIFY(bench.isValid());
    Events trail;
    QSemaphore measuring;
    QSemaphore roundDone;
    // Captures on this thread count as studio captures, and those on any other thread as sample
    // captures.
    QThread* const studioThread = QThread::currentThread();
    ScriptedDrawerCheck drawer({}, 0, QString());
    drawer.setObserver([&] {
        const bool studio = QThread::currentThread() == studioThread;
        trail.add(studio ? QStringLiteral("studio capture") : QStringLiteral("sample capture"));
        // The studio sends its capture while the sample is being processed.
        if (!studio)
            measuring.release();
    });
    CommandRegistration registration;
    // Each build of the linearity check gets a RecordingCheck that writes to the shared trail.
    QVERIFY(registration.add(LinearityCheck, [&trail] { return new RecordingCheck(trail); }));

    Step step;
    const QString ipm = ipmText(InstrumentIpm::document(QStringLiteral("C"), {InstrumentIpm::captureStep()}));
    int samplesFailed = 0;
    int studioFailed = 0;
    QList<QStringList> rounds;
    const bool joined = runConcurrently(
        kRounds,
        [&](int round) {
            // From round 1 on, the sample waits up to 60 s for the previous studio round to
            // finish; on timeout it skips the scan.
            if (round > 0 && !roundDone.tryAcquire(1, 60000))
                return;
            ImageProcessingWrapper::PeakCurveList curves;
            QByteArray png;
            KT7ErrorInfo error;
            if (!step.wrapper.scanCuveList(ipm, curves, png, error, step.poll(), step.callback()))
                ++samplesFailed;
        },
        [&](int) {
            // On a 60 s timeout without a sample capture, the studio round counts as failed and
            // releases no next round.
            if (!measuring.tryAcquire(1, 60000)) {
                ++studioFailed;
                return;
            }
            // A reply of any type other than 0 counts as a studio failure.
            if (exchange(QStringList {InstrumentIpm::captureStep()}).type != 0)
                ++studioFailed;
            // The sample of this round has ended before the studio's capture returned.
            rounds << trail.take();
            // Releases the sample thread for the next round only after this round's trail has been
            // taken.
            roundDone.release();
        });
    QVERIFY(joined);
    QCOMPARE(samplesFailed, 0);
    QCOMPARE(studioFailed, 0);
    const QStringList expected {QStringLiteral("sample capture"), QStringLiteral("linearity check"),
                                QStringLiteral("studio capture")};
    for (const QStringList& round : rounds)
        QCOMPARE(round, expected);
    // Cleared so the studio pipeline keeps no frame from these rounds.
    studioPipeline().clear();
}

QTEST_GUILESS_MAIN(TestImageProcessingWrapperLock)
#include "tst_imageprocessingwrapperlock.moc"
