/*
 * Drives the workflow's barcode-card job end to end on the simulated instrument. Each test builds
 * a WorkflowRig around a cassette scene holding the card's codes and starts
 * readMethodFromBarcodeCard. It then watches two things: the facade's signals through
 * rig.recorder, and the worker's reports through WorkerRecorder. The data-driven cards test checks
 * two outcomes: a readable card replaces the current method with the CRP method and its matching
 * IPM text, while a refused card keeps the Reference method and yields one barcode-card error and
 * one notification. Other tests cover a cancel once the job runs, refusal during a run, and
 * destroying the workflow mid-search.
 */
#include <QtTest>

#include <opencv2/core.hpp>

#include "datahandling/model/protocolbase.h"
#include "tests/measurementworkflow/workerchecks.h"
#include "tests/measurementworkflow/workflowrig.h"
#include "tests/support/codetext/codetextgenerator.h"
#include "tests/support/measurement/instrumentipm.h"
#include "tests/support/simcamera/instrumentbench.h"

using namespace KT7Test;
using Gen = CodeTextGenerator;

namespace {

// Facade signal names the recorder counts and waits on; outcomes are only read after
// processFinished has arrived.
const QString kProcessFinished = QStringLiteral("processFinished");
const QString kNotification = QStringLiteral("showNotification");
// The sample of the generated method and the ROI of its scan.
const QString kSample = QStringLiteral("Serum");

// IPM text for the Serum sample with the given ROIs; the same text is both written onto the card
// and expected back in the read sample's ipmText().
QString ipmFor(const QStringList& rois)
{
    return InstrumentIpm::sampleIpm(kSample, rois);
}

// Packs the card's lines into its codes via InstrumentIpm, in the given number of pieces, three
// unless a caller says otherwise.
QStringList packed(const QStringList& lines, int pieces = 3)
{
    return InstrumentIpm::packedCard(lines, pieces);
}

// The generated method with a second scan on "roi-2" in its sample.
QString twoScanMethod()
{
    // Starts from the generator's default fields; raising ScanCountField to 2 makes the method
    // declare a second scan.
    QStringList fields = Gen::methodFields();
    fields[Gen::ScanCountField] = QStringLiteral("2");
    const QStringList secondScan {"roi-2", "10", "80", "3", "", "1"};
    // Inserts the six fields of the second scan in order from RoiField + 6, so roi-2 lands at
    // RoiField + 6 and the trailing 1 at RoiField + 11.
    for (int i = 0; i < secondScan.size(); ++i)
        fields.insert(Gen::RoiField + 6 + i, secondScan.at(i));
    // The checksum is recomputed over the edited fields, so this method differs from the default
    // only in content.
    return Gen::withChecksum(fields);
}

// Default fields with only the sample count replaced and the checksum recomputed, so the rows
// using it probe the count's range, not the checksum.
QString withSamples(const QString& count)
{
    QStringList fields = Gen::methodFields();
    fields[Gen::SampleCountField] = count;
    return Gen::withChecksum(fields);
}

QString withWrongChecksum()
{
    QString text = Gen::method();
    // Changes the second-to-last character: a 1 becomes 2, anything else becomes 1, so exactly one
    // character differs from the valid method text.
    const int digit = text.size() - 2;
    text[digit] = text.at(digit) == QLatin1Char('1') ? QLatin1Char('2') : QLatin1Char('1');
    return text;
}

// drawerHome false puts the drawer out of its home position, which the drawer-open row expects to
// be refused with error 3.
Simulation::CassetteScene cardWith(const QStringList& texts, bool drawerHome = true)
{
    return InstrumentIpm::cardWith(texts, drawerHome);
}

} // namespace

// Reading a method from a barcode card through the facade, on the simulated
// instrument with the card in the drawer.
class TestMeasurementWorkflowCard : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cards_data();
    void cards();
    void cancelled();
    void refusedWhileMeasuring();
    void destroyedDuringTheSearch();
};

void TestMeasurementWorkflowCard::initTestCase()
{
    quietSearches();
    // Guards a precondition of the rows below: the generated IPM text holds no newline, since it
    // is packed as one line of the card.
    QVERIFY(!ipmFor({QStringLiteral("roi-1")}).contains(QLatin1Char('\n')));
}

void TestMeasurementWorkflowCard::cards_data()
{
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<bool>("drawerHome");
    QTest::addColumn<QString>("ipm"); // the sample's IPM text taken; empty: the card is refused
    QTest::addColumn<int>("number"); // the reported error's number; -1: a protocol error
    QTest::addColumn<QString>("text"); // a part of its message

    // roi1 fits the default method's single ROI, roi9 fits none, and both fits the two-scan
    // method's roi-1 and roi-2.
    const QString roi1 = ipmFor({QStringLiteral("roi-1")});
    const QString roi9 = ipmFor({QStringLiteral("roi-9")});
    const QString both = ipmFor({QStringLiteral("roi-1"), QStringLiteral("roi-2")});
    // Rows with a non-empty ipm expect a successful read taking that text; in the second row the
    // reader passes over the non-fitting roi9 IPM and takes the later one.
    QTest::newRow("method with its IPM") << packed({Gen::method(), Gen::ipm(roi1)}) << true << roi1 << 0 << "";
    QTest::newRow("the second IPM fits") << packed({Gen::method(), Gen::ipm(roi9), Gen::ipm(roi1)}) << true << roi1
                                         << 0 << "";
    QTest::newRow("two scans, one IPM for both")
        << packed({twoScanMethod(), Gen::ipm(both)}) << true << both << 0 << "";
    // For refused rows, -1 means only that the error comes from outside the workflow's own module
    // with a number above 1; row 7 also pins the full message naming Serum and both ROIs.
    QTest::newRow("IPM codes without a method") << packed({Gen::ipm(roi1), Gen::ipm(roi9)}) << true << QString()
                                                << -1 << "";
    QTest::newRow("no IPM for the sample's ROIs")
        << packed({twoScanMethod(), Gen::ipm(roi9)}) << true << QString() << 7
        << "Image processing method Serum with rois roi-1 roi-2 is not available (3)";
    // Same codes as the first row, but with the drawer not home the job is refused with error 3
    // whatever the card holds.
    QTest::newRow("drawer open") << packed({Gen::method(), Gen::ipm(roi1)}) << false << QString() << 3 << "";
    // One code holding 256 KiB of 'A' compressed by the generator; the reader must refuse it as a
    // protocol error.
    QTest::newRow("zlib bomb") << QStringList {Gen::compressBytes(QByteArray(256 * 1024, 'A'), 100)} << true
                               << QString() << -1 << "";
    // Sample counts of 99999 and -3 must both end as protocol errors.
    QTest::newRow("hostile sample count") << QStringList {withSamples(QStringLiteral("99999"))} << true << QString()
                                          << -1 << "";
    QTest::newRow("negative sample count") << QStringList {withSamples(QStringLiteral("-3"))} << true << QString()
                                           << -1 << "";
    QTest::newRow("wrong checksum") << QStringList {withWrongChecksum()} << true << QString() << -1 << "Checksum";
}

void TestMeasurementWorkflowCard::cards()
{
    QFETCH(QStringList, codes);
    QFETCH(bool, drawerHome);
    QFETCH(QString, ipm);
    QFETCH(int, number);
    QFETCH(QString, text);

    // The rig's current method before the job is MeasurementFixture::method(0); refused rows check
    // it is still named Reference afterwards.
    WorkflowRig rig(MeasurementFixture::method(0), cardWith(codes, drawerHome));
    QVERIFY(rig.initialised);
    // The worker recorder is attached before the job starts so it sees every report.
    WorkerRecorder worker(rig.workflow->worker());
    QVERIFY(rig.workflow->readMethodFromBarcodeCard(QStringLiteral("reader")));
    // The facade has already set the measuring state by the time readMethodFromBarcodeCard
    // returns.
    QCOMPARE(state(), int(InstrumentStatus::DeviceMeasuring));
    QVERIFY(rig.recorder.waitFor(kProcessFinished));
    // processFinished on the facade and processReady from the worker are separate signals; both
    // are awaited before either side is checked.
    QVERIFY(worker.waitForProcessReady());

    // A row is a successful read exactly when it names an IPM text.
    const bool read = !ipm.isEmpty();
    // The first worker status's message, if any, is printed when the success flag disagrees, to
    // show why the job ended as it did.
    const QString reported = worker.statuses().isEmpty() ? QString() : worker.statuses().at(0).second.errorMessage();
    QVERIFY2(rig.recorder.events(kProcessFinished).at(0).first.toBool() == read, qPrintable(reported));
    QCOMPARE(state(), int(read ? InstrumentStatus::DeviceReady : InstrumentStatus::DeviceError));
    // The worker marks the job done right after its last report.
    QTRY_COMPARE_WITH_TIMEOUT(rig.workflow->workstep(), int(MeasurementSharedData::WorkstepDone), 30000);
    const Method* current = rig.model.currentMethod();
    if (read) {
        QCOMPARE(current->methodInfo().methodName(), QStringLiteral("CRP"));
        QCOMPARE(current->sampleList().size(), 1);
        QCOMPARE(current->sampleList().at(0).ipmText(), ipm);
        const QList<ProtocolBase>& protocols = current->protocolInfoList();
        // The read method must carry a protocol header numbered 13 among its protocols.
        QVERIFY(std::any_of(protocols.cbegin(), protocols.cend(),
                            [](const ProtocolBase& header) { return header.number() == 13; }));
        // A successful read reports no worker status and shows no notification, and each recorded
        // signal arrived on the recorder's own thread.
        QVERIFY(worker.statuses().isEmpty());
        QCOMPARE(rig.recorder.count(kNotification), 0);
        QVERIFY(rig.recorder.allOnOwnThread());
        return;
    }
    // A refused card leaves the operator's method alone.
    QCOMPARE(current->methodInfo().methodName(), QStringLiteral("Reference"));
    // A refusal is exactly one StatusError report, tagged with the barcodecard mode and the user
    // passed to readMethodFromBarcodeCard.
    QCOMPARE(worker.statuses().size(), 1);
    const KT7ErrorInfo error = worker.statuses().at(0).second;
    QCOMPARE(worker.statuses().at(0).first, int(MeasurementWorker::StatusError));
    QCOMPARE(int(error.mode()), int(Global::barcodecard));
    QCOMPARE(error.user(), QStringLiteral("reader"));
    // Only rows with a fixed number pin it; the -1 rows accept any number above 1 from another
    // module.
    if (number >= 0)
        QCOMPARE(error.number(), number);
    else
        QVERIFY2(error.moduleId() != QLatin1String("XERA10-SF-0005") && error.number() > 1,
                 qPrintable(error.errorMessage()));
    // An empty text is contained in any message, so rows without a text do not constrain the
    // message.
    QVERIFY2(error.text().contains(text), qPrintable(error.text()));
    // One notification is shown, and the facade's lastError carries the same number the worker
    // reported.
    QCOMPARE(rig.recorder.count(kNotification), 1);
    QCOMPARE(rig.workflow->lastError()->number(), error.number());
    QVERIFY(rig.recorder.allOnOwnThread());
}

void TestMeasurementWorkflowCard::cancelled()
{
    const QString roi1 = ipmFor({QStringLiteral("roi-1")});
    WorkflowRig rig(MeasurementFixture::method(0), cardWith(packed({Gen::method(), Gen::ipm(roi1)})));
    QVERIFY(rig.initialised);
    WorkerRecorder worker(rig.workflow->worker());
    QVERIFY(rig.workflow->readMethodFromBarcodeCard(QStringLiteral("reader")));
    // The job resets the flag when it starts; a cancel counts once it runs.
    QTRY_COMPARE_WITH_TIMEOUT(rig.workflow->workstep(), int(MeasurementSharedData::WorkstepMethodBarcodeCard), 60000);
    // The cancel comes once the job is running; the job ends without a status or notification,
    // keeps Reference, and leaves the detection stop flag at StepUserStop.
    rig.workflow->readMethodFromBarcodeCardCanceled();
    QVERIFY(rig.recorder.waitFor(kProcessFinished));
    QVERIFY(worker.waitForProcessReady());

    QVERIFY(worker.statuses().isEmpty());
    QCOMPARE(rig.recorder.count(kNotification), 0);
    QCOMPARE(rig.model.currentMethod()->methodInfo().methodName(), QStringLiteral("Reference"));
    QCOMPARE(int(rig.workflow->worker()->sharedData()->getStopMethodBarcodeDetection()), int(MeasurementSharedData::StepUserStop));
}

void TestMeasurementWorkflowCard::refusedWhileMeasuring()
{
    WorkflowRig rig(MeasurementFixture::method(60));
    QVERIFY(rig.initialised);
    // The held clock keeps the 60 s incubation from running out, so the run is still active when
    // the card is requested.
    rig.fixture.clock().setMode(SimulatedClock::Held);
    QVERIFY(rig.workflow->startRun());
    // Refused synchronously with error 6 and one notification, without handing a card job to the
    // worker.
    QVERIFY(!rig.workflow->readMethodFromBarcodeCard(QStringLiteral("reader")));
    QCOMPARE(rig.workflow->lastError()->number(), 6);
    QCOMPARE(rig.recorder.count(kNotification), 1);
    // A stop counts once the run has set out: it starts its countdown then.
    QVERIFY(rig.recorder.waitFor(QStringLiteral("incubationStatusChanged")));
    QVERIFY(rig.stop());
    // Exactly one processFinished, the stopped run's; the refused card request added none.
    QCOMPARE(rig.recorder.count(kProcessFinished), 1);
}

void TestMeasurementWorkflowCard::destroyedDuringTheSearch()
{
    const QString roi1 = ipmFor({QStringLiteral("roi-1")});
    WorkflowRig rig(MeasurementFixture::method(0), cardWith(packed({Gen::method(), Gen::ipm(roi1)})));
    QVERIFY(rig.initialised);
    // Clears the frame log so the wait below sees only frames captured by this card job.
    rig.fixture.instrument()->clearFrameStates();
    QVERIFY(rig.workflow->readMethodFromBarcodeCard(QStringLiteral("reader")));
    QTRY_COMPARE_WITH_TIMEOUT(rig.workflow->workstep(), int(MeasurementSharedData::WorkstepMethodBarcodeCard), 60000);
    // Under way: the camera has delivered a frame of the card.
    QTRY_VERIFY_WITH_TIMEOUT(!rig.fixture.instrument()->frameStates().empty(), 60000);
    // The workflow goes to checkDestroyedPromptly while the worker is still inside the card
    // search.
    checkDestroyedPromptly(rig.workflow);
}

QTEST_MAIN(TestMeasurementWorkflowCard)
#include "tst_measurementworkflowcard.moc"
