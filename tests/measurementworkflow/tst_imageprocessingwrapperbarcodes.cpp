/*
 * These tests exercise the wrapper's barcodeList and cassetteOrientationCheck on a simulated
 * instrument built from a scene, which is either a card of codes or the drawer with a cassette.
 * Each test builds an InstrumentBench, then a Step that supplies the wrapper, its stop poll and a
 * callback counter. It seeds the outputs and the error with earlier values, so the test can tell
 * what the wrapper wrote. Stop polls and the measurement stop flag cut the work at chosen points.
 * Whether the video log holds VIDIOC_DQBUF shows whether a frame was captured.
 */
#include <QtTest>

#include <QElapsedTimer>
#include <QSettings>

#include "common/settings_calibration.h"
#include "imageprocessingworkflow/commands/findbarcodecommand.h"
#include "imageprocessingworkflow/framework/pipelinecontext.h"
#include "common/settings_system.h"
#include "common/settingsfilepath.h"
#include "tests/measurementworkflow/wrapperfixture.h"
#include "tests/support/codetext/codetextgenerator.h"
#include "tests/support/logcapture.h"
#include "tests/support/programlogcapture.h"
#include "tests/support/measurement/instrumentipm.h"
#include "camera/hardwarecamerainterface.h"
#include "tests/support/simcamera/instrumentbench.h"
#include "tests/support/workflow/commandexchange.h"
#include "tests/support/workflow/commandregistration.h"
#include "tests/support/workflow/envelope.h"

using namespace KT7ImgProcWorkflow;
using namespace KT7Test;

namespace {

// The text every list appended by the orientation check must hold as its only entry, for the
// instrumentWithCassette() scene.
const QString kCassetteCode = QStringLiteral("KT7-0001-LOT42");

// barcodeListReadsTheCard compares the sorted read texts with this list exactly as given, so the
// entries must stay in sorted order.
QStringList cardTexts()
{
    return {CodeTextGenerator::cassette(QStringLiteral("PROD-A"), QStringLiteral("LOT-1")),
            CodeTextGenerator::cassette(QStringLiteral("PROD-B"), QStringLiteral("LOT-22")),
            CodeTextGenerator::cassette(QStringLiteral("PROD-C"), QStringLiteral("LOT-333"))};
}

// The card's codes in one row, left to right.
Simulation::CassetteScene card(const QStringList& texts)
{
    // Code i sits at x = 500 + 700·i on the row y = 700, so three texts land at 500, 1200 and
    // 1900; an empty list gives a card with no codes.
    std::vector<Simulation::SceneCode> codes;
    for (int i = 0; i < texts.size(); ++i)
        codes.push_back(InstrumentIpm::cardCode(texts[i], 500.0 + 700.0 * i, 700.0));
    return InstrumentIpm::cardScene(codes);
}

// Writes the key into the system INI file the bench reads, then reloads both the system and the
// hardware image-processing settings so the wrapper sees the new value.
void setSystemValue(CameraBench& bench, const QString& key, const QVariant& value)
{
    QSettings file(bench.settings().settingsFilePath()->filePathSystem(), QSettings::IniFormat);
    file.setValue(key, value);
    // The value must be on disk before the reloads below read the file again.
    file.sync();
    bench.settings().settingsSystem()->reloadImgProcSettings();
    bench.settings().hardwareSettings()->settingsImageProcessing()->reloadSettings();
}

// An orientation check in the IPM that ends as the action says.
QString orientationStep(const QString& action, int code)
{
    // Builds a CheckCassetteOrientation step with action "ok" or "fail" and the given code;
    // orientationCheckFailures expects its Message as the error text for code 10.
    return serializedCommand(CheckCassetteOrientation,
                             QJsonObject{{"V", "1.0.0"}, {"Do", action}, {"Code", code}, {"Message", "stand-in"}});
}

// IPMs A and B each capture and then find the cassette, B with findCassetteStep(20); any extra
// steps are appended to both, so one orientation step gives each IPM three steps.
QStringList cassetteIpms(const QStringList& extraSteps = {})
{
    return {ipmText(InstrumentIpm::document(QStringLiteral("A"), QStringList {InstrumentIpm::captureStep(),
                                                                             InstrumentIpm::findCassetteStep()}
                                                                     + extraSteps)),
            ipmText(InstrumentIpm::document(QStringLiteral("B"), QStringList {InstrumentIpm::captureStep(),
                                                                             InstrumentIpm::findCassetteStep(20)}
                                                                     + extraSteps))};
}

} // namespace

// Barcodes without an IPM (method cards) and the cassette checks with the
// run's IPMs, on the simulated instrument.
class TestImageProcessingWrapperBarcodes : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void barcodeListReadsTheCard();
    void barcodeListStoppedBeforeTheCapture();
    void barcodeListStoppedAfterTheCapture();
    void barcodeListWithoutContour();
    void searchEndsPromptlyOnAStop();
    void orientationCheckAppendsAListPerIpm_data();
    void orientationCheckAppendsAListPerIpm();
    void secondIpmWithoutCodeFailsAfterTheFirstList();
    void orientationCheckFailures_data();
    void orientationCheckFailures();
};

void TestImageProcessingWrapperBarcodes::initTestCase()
{
    // Info is the default for every test; searchEndsPromptlyOnAStop raises it to Debug only for
    // its own run.
    KT7Test::setProgramLogThreshold(KT7Test::ProgramLogLevel::Info);
}

void TestImageProcessingWrapperBarcodes::barcodeListReadsTheCard()
{
    InstrumentBench bench(card(cardTexts()));
    QVERIFY(bench.isValid());
    checkDrawer(bench);
    Step step;
    // The seeded entry must be gone after success, since the sorted list is compared with the
    // three card texts alone.
    QList<QString> texts {QStringLiteral("earlier")};
    KT7ErrorInfo error = earlierError();
    QVERIFY(step.wrapper.barcodeList(texts, error, step.poll()));
    // 77 is still the seeded record's number, so a successful read leaves the error untouched.
    QCOMPARE(error.number(), 77);
    QStringList sorted(texts);
    sorted.sort();
    QCOMPARE(sorted, cardTexts());
    // In the order the search read them.
    FindBarcodeCommand search;
    // Running the search again on studioPipeline() gives the order the texts were read in; the
    // wrapper's list must keep that order, not a sorted one.
    QVERIFY(search.execute(studioPipeline()));
    const std::vector<QString> read = FindBarcodeCommand::barcodeTexts(studioPipeline());
    QCOMPARE(texts, QList<QString>(read.begin(), read.end()));
    // Cleared so the next test does not start with this frame and its codes.
    studioPipeline().clear();
}

void TestImageProcessingWrapperBarcodes::barcodeListStoppedBeforeTheCapture()
{
    InstrumentBench bench(card(cardTexts()));
    QVERIFY(bench.isValid());
    Step step;
    QList<QString> texts {QStringLiteral("earlier")};
    KT7ErrorInfo error = earlierError();
    // Zero polls: the stop is reported at the first poll, before any frame is taken.
    const ImageProcessingWrapper::StopPoll poll = stopAfter(step, 0, MeasurementSharedData::StepUserStop);
    LogCapture log;
    QVERIFY(!step.wrapper.barcodeList(texts, error, poll));
    // The stop is logged as critical exactly once, and the outputs and the error keep their seeded
    // values.
    QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("execution have been stopped 2")), 1);
    QCOMPARE(texts, QList<QString> {QStringLiteral("earlier")});
    QCOMPARE(error.number(), 77);
    // With no VIDIOC_DQBUF in the video log, no frame was dequeued.
    QVERIFY(!bench.video().names().contains(QStringLiteral("VIDIOC_DQBUF")));
}

void TestImageProcessingWrapperBarcodes::barcodeListStoppedAfterTheCapture()
{
    InstrumentBench bench(card(cardTexts()));
    QVERIFY(bench.isValid());
    Step step;
    QList<QString> texts {QStringLiteral("earlier")};
    KT7ErrorInfo error = earlierError();
    // A stop at the second poll, after the capture, still returns true, yet the texts and the
    // error keep their seeded values.
    QVERIFY(step.wrapper.barcodeList(texts, error, stopAfter(step, 1, MeasurementSharedData::StepUserStop)));
    QCOMPARE(texts, QList<QString> {QStringLiteral("earlier")});
    QCOMPARE(error.number(), 77);
}

void TestImageProcessingWrapperBarcodes::barcodeListWithoutContour()
{
    // No light reaches the drawer and the black level sits at 0: a black
    // frame, which meets a gray-value target of 0.
    Simulation::InstrumentOptics dark;
    dark.readNoise = 0.0;
    dark.shotNoise = 0.0;
    for (auto& group : dark.efficiency)
        group = {{0.0, 0.0, 0.0}};
    InstrumentBench bench(Simulation::CassetteScene::instrument(), dark);
    QVERIFY(bench.isValid());
    QVERIFY(bench.cameraInterface().setBlackLevelCorrection(8));
    bench.calibration().setGrayValueTargetByColor(Global::Green, 0.0f);
    Step step;
    QList<QString> texts {QStringLiteral("earlier")};
    KT7ErrorInfo error = earlierError();
    // The black frame yields no contour: the call returns false with error 22, and the seeded
    // texts stay as they were.
    QVERIFY(!step.wrapper.barcodeList(texts, error, step.poll()));
    compareError(error, QStringLiteral("XERA10-SF-0030"), 22, QStringLiteral("Could not find a barcode contour"));
    QCOMPARE(texts, QList<QString> {QStringLiteral("earlier")});
    // This failure reaches the caller only through the error record, never through the callback.
    QCOMPARE(step.callbacks, 0);
}

void TestImageProcessingWrapperBarcodes::searchEndsPromptlyOnAStop()
{
    // The search of the code-free card is stopped as it turns to its second
    // cell size: running, with cell sizes still to come, however fast the
    // build. The capture of its own, which is not cut short, is left out.
    InstrumentBench bench(card({}));
    QVERIFY(bench.isValid());
    // Both values go through the INI file, so the wrapper reads them as it would from the
    // instrument's own settings.
    setSystemValue(bench, QStringLiteral("Barcode/NumberOfRescalingRetries"), -1);
    setSystemValue(bench, QStringLiteral("CaptureBarcode/FixedTimeCapture"), false);
    Step step;
    const QString nextCellSize = QStringLiteral("Trying next cell size");
    // "Trying next cell size" is a debug line, so the threshold must be Debug for the capture to
    // see it; the scope guard restores Info even if a check returns early.
    KT7Test::setProgramLogThreshold(KT7Test::ProgramLogLevel::Debug);
    const auto quiet = qScopeGuard([] { KT7Test::setProgramLogThreshold(KT7Test::ProgramLogLevel::Info); });
    ProgramLogCapture log;
    QElapsedTimer clock;
    clock.start();
    qint64 stoppedAt = -1;
    // On the first such line only, the callback notes the time and raises the user stop that the
    // step's poll reports.
    log.onceWritten(nextCellSize, [&] {
        stoppedAt = clock.elapsed();
        step.data.setStopMeasurement(MeasurementSharedData::StepUserStop);
    });
    QList<QString> texts;
    KT7ErrorInfo error = earlierError();
    const bool found = step.wrapper.barcodeList(texts, error, step.poll());
    const qint64 afterStop = clock.elapsed() - stoppedAt;
    QVERIFY(!found);
    // A stopped search ends with error 6 and an empty list.
    compareError(error, QStringLiteral("XERA10-SF-0030"), 6);
    QVERIFY(texts.isEmpty());
    // Proves the stop really fired during the search, so afterStop measures the time from the stop
    // to the return.
    QVERIFY(stoppedAt >= 0);
    // Neither reader took another cell size after the stop.
    QCOMPARE(log.lines("debug").filter(nextCellSize).size(), 1);
    // The call must return within 2000 ms of the stop; the message shows the measured time.
    QVERIFY2(afterStop < 2000, qPrintable(QString::number(afterStop)));
}

void TestImageProcessingWrapperBarcodes::orientationCheckAppendsAListPerIpm_data()
{
    QTest::addColumn<bool>("checkOrientation");
    QTest::addColumn<bool>("readBarcodes");
    QTest::addColumn<QString>("orientation");
    QTest::addColumn<int>("lists");

    // The "orientation check off" row gives a failing step, yet still passes with two lists
    // because checkOrientation is false; only turning barcodes off drops the lists.
    QTest::newRow("no orientation command") << true << true << "" << 2;
    QTest::newRow("orientation right") << true << true << "ok" << 2;
    QTest::newRow("orientation check off") << false << true << "fail" << 2;
    QTest::newRow("barcodes off") << true << false << "ok" << 0;
}

void TestImageProcessingWrapperBarcodes::orientationCheckAppendsAListPerIpm()
{
    QFETCH(bool, checkOrientation);
    QFETCH(bool, readBarcodes);
    QFETCH(QString, orientation);
    QFETCH(int, lists);

    InstrumentBench bench(Simulation::CassetteScene::instrumentWithCassette());
    QVERIFY(bench.isValid());
    checkDrawer(bench);
    CommandRegistration registration;
    // The IPM's orientation step resolves to a scripted command that ends as its action says.
    QVERIFY(registration.addScripted(CheckCassetteOrientation));
    Step step;
    bool orientationOk = false;
    // The lists are appended after the seeded one, hence 1 + lists entries; the loop checks only
    // the new entries from index 1.
    QList<QList<QString>> barcodes {{QStringLiteral("earlier")}};
    KT7ErrorInfo error = earlierError();
    // Code 10 is used here only in case an "ok" or ignored step still fails.
    const QStringList ipms = cassetteIpms(orientation.isEmpty() ? QStringList() : QStringList {orientationStep(orientation, 10)});
    QVERIFY(step.wrapper.cassetteOrientationCheck(orientationOk, barcodes, error, ipms, checkOrientation, readBarcodes,
                                                  QDeadlineTimer(0), step.poll(), step.callback()));
    // Every row expects the orientation to be reported as right, including when the check is
    // turned off.
    QVERIFY(orientationOk);
    QCOMPARE(barcodes.size(), 1 + lists);
    for (int i = 1; i < barcodes.size(); ++i)
        QCOMPARE(barcodes[i], QList<QString> {kCassetteCode});
    QCOMPARE(error.number(), 77);
    // Success leaves the seeded error in place and makes no callback.
    QCOMPARE(step.callbacks, 0);
}

void TestImageProcessingWrapperBarcodes::secondIpmWithoutCodeFailsAfterTheFirstList()
{
    // The barcodes are searched in each IPM's cassette; the second cuts off
    // the frame the code lies in.
    InstrumentBench bench(Simulation::CassetteScene::instrumentWithCassette());
    QVERIFY(bench.isValid());
    setSystemValue(bench, QStringLiteral("CaptureBarcode/FixedTimeCapture"), false);
    Step step;
    bool orientationOk = false;
    QList<QList<QString>> barcodes;
    KT7ErrorInfo error = earlierError();
    const QStringList ipms {
        ipmText(InstrumentIpm::document(QStringLiteral("A"), {InstrumentIpm::captureStep(), InstrumentIpm::findCassetteStep()})),
        ipmText(InstrumentIpm::document(QStringLiteral("B"), {InstrumentIpm::captureStep(), InstrumentIpm::findCassetteStep(290)}))};
    // The call fails, but A's list is already in the output, so results gathered before the
    // failure are kept.
    QVERIFY(!step.wrapper.cassetteOrientationCheck(orientationOk, barcodes, error, ipms, true, true, QDeadlineTimer(0),
                                                   step.poll(), step.callback()));
    QCOMPARE(barcodes, (QList<QList<QString>> {{kCassetteCode}}));
    compareError(error, QStringLiteral("XERA10-SF-0030"), 6);
    QCOMPARE(step.callbacks, 1);
    // The failure is reported once through the callback, and the measurement flag is set to
    // StepError.
    QCOMPARE(step.data.getStopMeasurement(), MeasurementSharedData::StepError);
}

void TestImageProcessingWrapperBarcodes::orientationCheckFailures_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<bool>("captures");
    QTest::addColumn<QString>("moduleId");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("callbacks");

    // The "no IPM" and "stopped" rows return false with the seeded error untouched, no callback
    // and no capture.
    QTest::newRow("no IPM") << "no IPM" << false << "earlier" << 77 << "before the call" << 0;
    // An unparsable IPM fails before any capture, even though IPM A is valid, so every IPM is
    // parsed before the first frame is taken.
    QTest::newRow("IPM not readable") << "unreadable" << false << "XERA10-SF-0030_ImageProcessingWorkflow" << 50
                                      << "Could not parse IPM!" << 1;
    QTest::newRow("stopped") << "stopped" << false << "earlier" << 77 << "before the call" << 0;
    QTest::newRow("drawer not home") << "drawer" << true << "XERA10-SF-0030" << 3
                                     << "Drawer is not completely inserted!" << 1;
    QTest::newRow("no cassette") << "no cassette" << true << "XERA10-SF-0030" << 5 << "" << 1;
    QTest::newRow("orientation command fails") << "orientation 10" << true << "XERA10-SF-0030" << 10 << "stand-in"
                                               << 1;
    QTest::newRow("orientation wrong") << "orientation 1" << true << "XERA10-SF-0005" << 12
                                       << "Cassette orientation check failed (cassette orientation is wrong)" << 1;
}

void TestImageProcessingWrapperBarcodes::orientationCheckFailures()
{
    QFETCH(QString, failure);
    QFETCH(bool, captures);
    QFETCH(QString, moduleId);
    QFETCH(int, number);
    QFETCH(QString, text);
    QFETCH(int, callbacks);

    Simulation::CassetteScene scene = Simulation::CassetteScene::instrumentWithCassette();
    // The drawer row removes the disc from the scene, and the cassette row removes the cassette;
    // the other rows use the full scene.
    if (failure == QLatin1String("drawer"))
        scene.drawDisc = false;
    if (failure == QLatin1String("no cassette"))
        scene.drawCassette = false;
    InstrumentBench bench(scene);
    QVERIFY(bench.isValid());
    checkDrawer(bench);
    CommandRegistration registration;
    QVERIFY(registration.addScripted(CheckCassetteOrientation));
    Step step;
    // The stop is already set before the call, so the call ends without capturing or touching the
    // error.
    if (failure == QLatin1String("stopped"))
        step.data.setStopMeasurement(MeasurementSharedData::StepUserStop);

    QStringList ipms = cassetteIpms();
    if (failure == QLatin1String("no IPM"))
        ipms.clear();
    if (failure == QLatin1String("unreadable"))
        ipms[1] = QStringLiteral("{\"SJC\": []}");
    if (failure.startsWith(QLatin1String("orientation")))
        ipms = cassetteIpms({orientationStep(QStringLiteral("fail"), failure.section(QLatin1Char(' '), 1).toInt())});

    bool orientationOk = failure != QLatin1String("orientation 1");
    QList<QList<QString>> barcodes;
    KT7ErrorInfo error = earlierError();
    QVERIFY(!step.wrapper.cassetteOrientationCheck(orientationOk, barcodes, error, ipms, true, true, QDeadlineTimer(0),
                                                   step.poll(), step.callback()));
    compareError(error, moduleId, number, text.isEmpty() ? QString() : text);
    // No failing row appends a list, even those that captured a frame.
    QVERIFY(barcodes.isEmpty());
    QCOMPARE(step.callbacks, callbacks);
    // Whether a frame was dequeued must match the row's captures column.
    QCOMPARE(bench.video().names().contains(QStringLiteral("VIDIOC_DQBUF")), captures);
}

QTEST_GUILESS_MAIN(TestImageProcessingWrapperBarcodes)
#include "tst_imageprocessingwrapperbarcodes.moc"
