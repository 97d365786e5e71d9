/*
 * Tests the stop flags MeasurementSharedData keeps for cassette detection, incubation, measurement
 * and method barcode detection, and how their setters drive the WorkflowControl linked with
 * setIpwStopper. The table rows run space-separated operations through apply, then compare the
 * four flags as rendered by flagsOf and the control's continue state. The thread tests check that
 * setters wake waitForEndIncubation promptly and that a skip's cancel lands before its wake. The
 * remaining tests check the deadline of that wait, the copy made by setMethod and the empty start
 * state.
 */
#include <QtTest>

#include <QElapsedTimer>
#include <QSemaphore>

#include <thread>

#include "camera/workflowcontrol.h"
#include "measurementworkflow/measurementshareddata.h"
#include "tests/support/concurrentrounds.h"

using KT7ImgProcWorkflow::WorkflowControl;
using Exit = MeasurementSharedData::ProcessStepExit;

namespace {

// Well beyond any scheduling delay, well below the deadline a lost wake
// would run into.
const qint64 kPromptMs = 5000;
// Every wait in the thread tests uses this deadline, so a lost wake shows up as a wait lasting
// past kPromptMs.
const qint64 kDeadlineMs = 10000;

// "flag=value" calls the flag's setter, "flagError" its error setter,
// "ipw=value" setIpwStopper(value).
void apply(MeasurementSharedData& data, const QString& operation)
{
    const QStringList parts = operation.split(QLatin1Char('='));
    const QString name = parts.front();
    // Names without '=' give an empty second part, which toInt turns into 0; the error setters
    // ignore that value.
    const auto value = static_cast<Exit>(parts.value(1).toInt());
    if (name == QLatin1String("cassette"))
        data.setStopCassetteDetection(value);
    else if (name == QLatin1String("incubation"))
        data.setEndIncubation(value);
    else if (name == QLatin1String("measurement"))
        data.setStopMeasurement(value);
    else if (name == QLatin1String("barcode"))
        data.setStopMethodBarcodeDetection(value);
    else if (name == QLatin1String("cassetteError"))
        data.setCassetteDetectionError();
    else if (name == QLatin1String("incubationError"))
        data.setIncubationError();
    else if (name == QLatin1String("measurementError"))
        data.setMeasurementError();
    else if (name == QLatin1String("barcodeError"))
        data.setStopMethodBarcodeDetectionError();
    else if (name == QLatin1String("ipw"))
        data.setIpwStopper(value);
    else
        QFAIL(qPrintable(QStringLiteral("unknown operation ") + operation));
}

QString flagsOf(const MeasurementSharedData& data)
{
    // Each value is the numeric ProcessStepExit of one flag, e.g. "2 2 2 0" after a user stop of
    // the measurement.
    return QStringLiteral("%1 %2 %3 %4")
        .arg(data.getStopCassetteDetection())
        .arg(data.getEndIncubation())
        .arg(data.getStopMeasurement())
        .arg(data.getStopMethodBarcodeDetection());
}

} // namespace

class TestMeasurementSharedData : public QObject
{
    Q_OBJECT
private slots:
    void flagOperations_data();
    void flagOperations();
    void flagsWithoutCancelObject();
    void stopWakesAWaitingIncubation();
    void skipJustBeforeTheWaitEndsItPromptly();
    void skipCancelsBeforeItWakes();
    void waitEndsAtTheDeadlineWithoutChange();
    void methodIsAFullCopy();
    void startsEmpty();
};

void TestMeasurementSharedData::flagOperations_data()
{
    QTest::addColumn<bool>("cancelledBefore");
    QTest::addColumn<QString>("operations");
    // Cassette detection, incubation, measurement, method barcode.
    QTest::addColumn<QString>("flags");
    QTest::addColumn<bool>("continues");

    // These rows show the flag rules. A 2 on measurement also sets cassette and incubation and
    // cancels the control. A 1 sets its own flag and cancels. A 0 sets its own flag and lets the
    // control continue. A 3 and the error setters touch only their own flag and leave the control
    // alone.
    QTest::newRow("user stop sets three flags and cancels") << false << "measurement=2" << "2 2 2 0" << false;
    QTest::newRow("error 3 touches one flag") << false << "measurement=3" << "0 0 3 0" << true;
    QTest::newRow("error 3 leaves a cancel in place") << false << "incubation=1 measurement=3" << "0 1 3 0" << false;
    QTest::newRow("skip cancels") << false << "incubation=1" << "0 1 0 0" << false;
    QTest::newRow("any setter with 0 lets it continue") << false << "incubation=1 cassette=0" << "0 1 0 0" << true;
    QTest::newRow("setter 0 resets a cancelled object") << true << "barcode=0" << "0 0 0 0" << true;
    // An error setter writes 3 over a 0 but keeps a stop (2) or a skip (1) already stored.
    QTest::newRow("error after stop stays 2") << false << "measurement=2 measurementError" << "2 2 2 0" << false;
    QTest::newRow("error after 0 gives 3") << false << "measurement=2 measurement=0 measurementError" << "2 2 3 0"
                                           << true;
    QTest::newRow("error never overwrites a skip") << false << "barcode=1 barcodeError" << "0 0 0 1" << false;
    QTest::newRow("each error setter has its flag")
        << false << "cassetteError incubationError measurementError barcodeError" << "3 3 3 3" << true;
    QTest::newRow("error setters leave the cancel alone") << true << "measurementError cassetteError" << "3 0 3 0"
                                                          << false;
    QTest::newRow("barcode stop only") << false << "barcode=2" << "0 0 0 2" << false;
    // setIpwStopper with a value changes no flag: 0 lets the control continue, 3 leaves it as it
    // was, and 1 and 7 cancel it.
    QTest::newRow("setIpwStopper(3) on a cancelled object") << true << "ipw=3" << "0 0 0 0" << false;
    QTest::newRow("setIpwStopper(3) on a continuing object") << false << "ipw=3" << "0 0 0 0" << true;
    QTest::newRow("setIpwStopper(1)") << false << "ipw=1" << "0 0 0 0" << false;
    QTest::newRow("setIpwStopper(0)") << true << "ipw=0" << "0 0 0 0" << true;
    QTest::newRow("setIpwStopper(7)") << true << "ipw=7" << "0 0 0 0" << false;
}

void TestMeasurementSharedData::flagOperations()
{
    QFETCH(bool, cancelledBefore);
    QFETCH(QString, operations);
    QFETCH(QString, flags);
    QFETCH(bool, continues);

    WorkflowControl control;
    // Rows with cancelledBefore show whether an operation resets the control or leaves it
    // cancelled.
    if (cancelledBefore)
        control.cancelTask();
    MeasurementSharedData data;
    data.setIpwStopper(&control);
    for (const QString& operation : operations.split(QLatin1Char(' ')))
        apply(data, operation);
    QCOMPARE(flagsOf(data), flags);
    QCOMPARE(control.continueWithTask(), continues);
}

void TestMeasurementSharedData::flagsWithoutCancelObject()
{
    // Nothing to drive yet: the flags still work.
    MeasurementSharedData data;
    // Without a linked control the stop still sets three flags, and a barcode 0 leaves its own
    // flag at 0.
    data.setStopMeasurement(MeasurementSharedData::StepUserStop);
    data.setStopMethodBarcodeDetection(MeasurementSharedData::StepContinue);
    QCOMPARE(flagsOf(data), QStringLiteral("2 2 2 0"));
}

void TestMeasurementSharedData::stopWakesAWaitingIncubation()
{
    MeasurementSharedData data;
    WorkflowControl control;
    data.setIpwStopper(&control);
    Exit seen = MeasurementSharedData::StepContinue;
    QElapsedTimer timer;
    timer.start();
    std::thread waiter([&] { seen = data.waitForEndIncubation(QDeadlineTimer(kDeadlineMs)); });
    // Gives the waiter time to enter the wait, so the stop usually wakes it rather than being seen
    // on entry.
    QThread::msleep(50);
    data.setStopMeasurement(MeasurementSharedData::StepUserStop);
    waiter.join();
    // Stopping the measurement also sets the incubation flag to 2, and the wait returns that
    // value.
    QCOMPARE(seen, MeasurementSharedData::StepUserStop);
    QVERIFY(timer.elapsed() < kPromptMs);
}

void TestMeasurementSharedData::skipJustBeforeTheWaitEndsItPromptly()
{
    MeasurementSharedData data;
    WorkflowControl control;
    data.setIpwStopper(&control);
    QSemaphore go;
    int slow = 0;
    int wrong = 0;
    // Each round the skip races the start of the wait; whichever comes
    // first, the wait must end at once.
    const bool joined = KT7Test::runConcurrently(
        1000,
        [&](int) {
            go.acquire();
            data.setEndIncubation(MeasurementSharedData::StepEndEarly);
        },
        [&](int) {
            // The flag is reset before the skipper is released, so last round's skip cannot end
            // this round's wait.
            data.setEndIncubation(MeasurementSharedData::StepContinue);
            QElapsedTimer timer;
            timer.start();
            go.release();
            // Any result but StepEndEarly counts as wrong, and a wait reaching kPromptMs counts as
            // slow.
            if (data.waitForEndIncubation(QDeadlineTimer(kDeadlineMs)) != MeasurementSharedData::StepEndEarly)
                ++wrong;
            if (timer.elapsed() >= kPromptMs)
                ++slow;
        });
    QVERIFY(joined);
    QCOMPARE(wrong, 0);
    QCOMPARE(slow, 0);
}

void TestMeasurementSharedData::skipCancelsBeforeItWakes()
{
    MeasurementSharedData data;
    WorkflowControl control;
    data.setIpwStopper(&control);
    int cancelledAfterRelease = 0;
    for (int round = 0; round < 5000; ++round) {
        // A setter with 0 also lets the control continue, so each round starts uncancelled.
        data.setEndIncubation(MeasurementSharedData::StepContinue);
        // As the worker does after its wait: woken by the skip, it lets the
        // image processing continue. The skip's cancel must not land after that.
        std::thread worker([&] {
            data.waitForEndIncubation(QDeadlineTimer(kDeadlineMs));
            // If the skip's cancel reached the control after this continue, the control would stay
            // cancelled and the round would count against the test.
            data.setIpwStopper(MeasurementSharedData::StepContinue);
        });
        data.setEndIncubation(MeasurementSharedData::StepEndEarly);
        worker.join();
        if (!control.continueWithTask())
            ++cancelledAfterRelease;
    }
    QCOMPARE(cancelledAfterRelease, 0);
}

void TestMeasurementSharedData::waitEndsAtTheDeadlineWithoutChange()
{
    MeasurementSharedData data;
    // With no change the wait runs to its 20 ms deadline and returns the flag as it stands.
    QCOMPARE(data.waitForEndIncubation(QDeadlineTimer(20)), MeasurementSharedData::StepContinue);
    // A flag stored earlier ends the wait before it starts.
    data.setEndIncubation(MeasurementSharedData::StepEndEarly);
    // This wait ends at once despite the endless deadline; otherwise the test would hang.
    QCOMPARE(data.waitForEndIncubation(QDeadlineTimer(QDeadlineTimer::Forever)), MeasurementSharedData::StepEndEarly);
}

void TestMeasurementSharedData::methodIsAFullCopy()
{
    Method method;
    method.methodInfo().setProductId(QStringLiteral("P-1"));
    MethodSampleList sample;
    sample.setIpmText(QStringLiteral("ipm"));
    method.sampleList().append(sample);

    MeasurementSharedData data;
    data.setMethod(&method);
    // Changes made to the source after setMethod do not reach the shared data's copy.
    method.methodInfo().setProductId(QStringLiteral("changed"));
    method.sampleList().clear();
    QCOMPARE(data.method().methodInfo().productId(), QStringLiteral("P-1"));
    // ipmTextList yields the copied sample's IPM text.
    QCOMPARE(data.method().ipmTextList(), QList<QString>({QStringLiteral("ipm")}));

    // A missing method leaves the copy as it was.
    data.setMethod(nullptr);
    QCOMPARE(data.method().methodInfo().productId(), QStringLiteral("P-1"));
}

void TestMeasurementSharedData::startsEmpty()
{
    MeasurementSharedData data;
    QCOMPARE(flagsOf(data), QStringLiteral("0 0 0 0"));
    QCOMPARE(data.workstep(), MeasurementSharedData::WorkstepNone);
    // The service, run info and both sensor pointers are null on a fresh object.
    QVERIFY(!data.getServices());
    QVERIFY(!data.runInfo());
    QVERIFY(!data.temperaturSensor());
    QVERIFY(!data.ambientSensor());
    QVERIFY(data.method().sampleList().isEmpty());
    data.setWorkstep(MeasurementSharedData::WorkstepMethodBarcodeCard);
    QCOMPARE(data.workstep(), MeasurementSharedData::WorkstepMethodBarcodeCard);
}

QTEST_GUILESS_MAIN(TestMeasurementSharedData)
#include "tst_measurementshareddata.moc"
