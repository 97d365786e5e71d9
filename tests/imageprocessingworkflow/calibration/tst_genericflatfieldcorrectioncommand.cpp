/*
 * Tests the command that turns a captured flat white field into a per-pixel correction matrix for
 * a region of interest. Each test builds a simulated instrument bench, captures a frame through
 * the command exchange, and then sends the calibration request with an ROI. The tests then inspect
 * what lands in the calibration folder, the ROI stored in the calibration settings, and the
 * camera's next corrected capture. The shared pipeline holds the captured frame between the
 * capture and the calibration, so the capture must come first, and cleanup clears the pipeline
 * after each test.
 */
#include <QtTest>

#include <QDir>
#include <QFile>

#include <opencv2/imgcodecs.hpp>

#include "camera/hardwarecamerainterface.h"
#include "camera/matrixfile.h"
#include "common/settings_calibration.h"
#include "imageprocessingworkflow/calibration/genericflatfieldcorrectioncommand.h"
#include "imageprocessingworkflow/framework/pipelinecontext.h"
#include "tests/support/refusedwrites.h"
#include "tests/support/simcamera/instrumentbench.h"
#include "tests/support/workflow/commandexchange.h"

using namespace KT7ImgProcWorkflow;
using namespace KT7Test;

namespace {

// A white card over the whole drawer.
Simulation::CassetteScene whiteField()
{
    Simulation::CassetteScene scene = Simulation::CassetteScene::instrument();
    scene.background = 600;
    return scene;
}

// Falloff 1 - 0.3 (r / 1620)^2, the frame's corner lying 1620 px from its centre.
Simulation::InstrumentOptics vignetted(bool noise)
{
    Simulation::InstrumentOptics optics;
    optics.vignetting = 0.3;
    if (!noise)
        optics.readNoise = optics.shotNoise = 0.0;
    return optics;
}

// The ROI is 110 × 110 px starting at (100, 100), so it sits near the frame's top-left corner,
// where the vignetting darkens the field most.
const cv::Rect kRoi(100, 100, 110, 110);

QJsonObject roiRequest(const cv::Rect& roi)
{
    // The ROI fields are sent as JSON numbers; readsTheRoi also covers text that holds integers.
    return {{"V", "1.0.0"}, {"X", roi.x}, {"Y", roi.y}, {"Width", roi.width}, {"Height", roi.height}};
}

CommandAnswer capture(const QJsonArray& colors)
{
    // Captures a single acquisition of the listed colour indices; the calibration then uses the
    // frame it leaves in the pipeline.
    return exchange(CaptureImage, {{"V", "2.0.0"}, {"NAI", 1}, {"FC", false}, {"C", colors}, {"UseGrayValueTarget", false}});
}

QString inFolder(InstrumentBench& bench, const QString& name)
{
    return QDir(bench.calibrationFolder()).filePath(name);
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    // An unreadable or missing file yields an empty array, so size checks fail rather than crash.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

cv::Mat correctedCapture(InstrumentBench& bench)
{
    bench.cameraInterface().switchLightsOn({{Global::Green, 30}});
    // The tests treat this as the flat-field-corrected green frame, lit at brightness 30. It comes
    // back empty when there is no matrix to apply, which missingFolderStillResetsTheCache relies
    // on.
    return bench.cameraInterface().getImageCapture(true, Global::Green);
}

} // namespace

class TestGenericFlatfieldCorrectionCommand : public QObject
{
    Q_OBJECT
private slots:
    // Clearing the shared pipeline keeps one test's captured frame from feeding the next;
    // roiOutsideTheImageFails' first request depends on this.
    void cleanup() { studioPipeline().clear(); }
    void readsTheRoi_data();
    void readsTheRoi();
    void calibratesTheVignettedField();
    void uniformFieldGivesOne();
    void nextCorrectedCaptureIsFlat();
    void twoColoursWriteNothing();
    void missingFolderStillResetsTheCache();
    void emptyRoiAfterStoringIt();
    void roiOutsideTheImageFails();
    void refusedWriteKeepsTheOldMatrix();
    void filePathsNameTheColour();
};

void TestGenericFlatfieldCorrectionCommand::readsTheRoi_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("errorCode");
    // Accepted rows store the ROI (1, 2, 3, 4); rejected rows must leave the stored ROI as it was.
    // Error code 50 is still expected on acceptance, and 52 only for the version mismatch.
    QTest::newRow("numbers") << QByteArray(R"({"V":"1.0.0","X":1,"Y":2,"Width":3,"Height":4})") << true << 50;
    QTest::newRow("text holding integers") << QByteArray(R"({"V":"1.0.0","X":"1","Y":"2","Width":"3","Height":"4"})")
                                           << true << 50;
    QTest::newRow("height missing") << QByteArray(R"({"V":"1.0.0","X":9,"Y":9,"Width":9})") << false << 50;
    QTest::newRow("width not a number") << QByteArray(R"({"V":"1.0.0","X":9,"Y":9,"Width":"w","Height":9})") << false
                                        << 50;
    QTest::newRow("other version") << QByteArray(R"({"V":"2.0.0","X":9,"Y":9,"Width":9,"Height":9})") << false << 52;
}

void TestGenericFlatfieldCorrectionCommand::readsTheRoi()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, accepted);
    QFETCH(int, errorCode);
    InstrumentBench bench;
    QVERIFY(bench.isValid());
    const cv::Rect before = bench.calibration().genericFlatFieldRoi();
    GenericFlatfieldCorrectionCommand command;
    QCOMPARE(command.fromJson(QJsonDocument::fromJson(json).object()), accepted);
    QCOMPARE(command.errorCode(), errorCode);
    // Compares against the bench's ROI from before parsing, so a rejected request must not touch
    // the settings at all.
    QCOMPARE(bench.calibration().genericFlatFieldRoi(), accepted ? cv::Rect(1, 2, 3, 4) : before);
}

void TestGenericFlatfieldCorrectionCommand::calibratesTheVignettedField()
{
    InstrumentBench bench(whiteField(), vignetted(true));
    QVERIFY(bench.isValid());
    const CommandAnswer captured = capture({1});
    // The capture answer's error message is printed only when its type is 21, to show why the
    // capture failed.
    QVERIFY2(captured.type != 21, qPrintable(captured.reply.value("ErrorMessage").toString()));
    const CommandAnswer answer = exchange(GenericFlatfieldCorrection, roiRequest(kRoi));
    QCOMPARE(answer.tag, int(GenericFlatfieldCorrection));
    // The whole reply object is compared, including its fixed error-message text, even on success.
    QCOMPARE(answer.reply, (QJsonObject{{"V", 1}, {"Success", true}, {"ErrorMessage", "Could not execute command!"}}));

    const QByteArray file = contentOf(inFolder(bench, "Green_GenericFlatfieldCorrectedMatrix.mat"));
    // The expected size is 12 header bytes (three qint32) plus 110 × 110 four-byte values: 12 + 48
    // 400 = 48 412.
    QCOMPARE(file.size(), 48412);
    const qint32* header = reinterpret_cast<const qint32*>(file.constData());
    // The first two header values match the ROI's width and height of 110.
    QCOMPARE(header[0], 110);
    QCOMPARE(header[1], 110);
    QCOMPARE(header[2], 5);
    cv::Mat matrix;
    QVERIFY(MatrixFile::loadWithMetadata(inFolder(bench, "Green_GenericFlatfieldCorrectedMatrix.mat"), matrix));
    const cv::Mat smoothed = cv::imread(inFolder(bench, "Green_GenericFlatfieldImage.png").toStdString(),
                                        cv::IMREAD_UNCHANGED);
    QCOMPARE(smoothed.type(), CV_8UC1);
    QCOMPARE(smoothed.size(), kRoi.size());
    const double mean = cv::mean(smoothed)[0];
    double lowest = 1e9, highest = 0;
    for (int r = 0; r < smoothed.rows; ++r)
        for (int c = 0; c < smoothed.cols; ++c) {
            const double product = matrix.at<float>(r, c) * smoothed.at<uchar>(r, c);
            // Each matrix factor times the smoothed 8-bit image must equal the smoothed image's
            // mean within 0.01 %. In other words, each factor is the mean divided by that pixel's
            // value.
            QVERIFY2(qAbs(product - mean) <= 1e-4 * mean, qPrintable(QString("at %1,%2: %3").arg(r).arg(c).arg(product)));
            lowest = std::min(lowest, double(matrix.at<float>(r, c)));
            highest = std::max(highest, double(matrix.at<float>(r, c)));
        }
    // The corner is darker: its factors are above the inner side's.
    QVERIFY2(highest - lowest > 0.02, qPrintable(QString("%1 .. %2").arg(lowest).arg(highest)));
    // (0, 0) is the ROI corner nearest the frame corner, and (109, 109) lies farther inward, so
    // its factor is the smaller one.
    QVERIFY(matrix.at<float>(0, 0) > matrix.at<float>(109, 109));
}

void TestGenericFlatfieldCorrectionCommand::uniformFieldGivesOne()
{
    Simulation::InstrumentOptics optics = vignetted(false);
    // With no vignetting and no noise, the white card is exactly uniform.
    optics.vignetting = 0.0;
    InstrumentBench bench(whiteField(), optics);
    QVERIFY(bench.isValid());
    QCOMPARE(capture({1}).type, 0);
    QCOMPARE(exchange(GenericFlatfieldCorrection, roiRequest(kRoi)).type, 0);
    cv::Mat matrix;
    QVERIFY(MatrixFile::loadWithMetadata(inFolder(bench, "Green_GenericFlatfieldCorrectedMatrix.mat"), matrix));
    // Every factor must be exactly 1.0f, with no rounding slack.
    QCOMPARE(cv::countNonZero(matrix != 1.0f), 0);
}

void TestGenericFlatfieldCorrectionCommand::nextCorrectedCaptureIsFlat()
{
    InstrumentBench bench(whiteField(), vignetted(false));
    QVERIFY(bench.isValid());
    // The ROI is stored before the capture so the camera can apply the old matrix to that region.
    QVERIFY(bench.calibration().setGenericFlatFieldRoiXPosition(kRoi.x)
            && bench.calibration().setGenericFlatFieldRoiYPosition(kRoi.y)
            && bench.calibration().setGenericFlatFieldRoiWidth(kRoi.width)
            && bench.calibration().setGenericFlatFieldRoiHeight(kRoi.height));
    // An earlier, uneven matrix the camera has already cached.
    cv::Mat old(kRoi.size(), CV_32FC1, cv::Scalar(1.0));
    // The left 55 columns carry half gain, so a capture that still used this matrix would show a
    // step across the ROI.
    old.colRange(0, 55).setTo(0.5);
    QVERIFY(MatrixFile::saveWithMetadata(inFolder(bench, "Green_GenericFlatfieldCorrectedMatrix.mat"), old));
    // This first corrected capture makes the camera load and cache the uneven matrix.
    QVERIFY(!correctedCapture(bench).empty());

    QCOMPARE(capture({1}).type, 0);
    QCOMPARE(exchange(GenericFlatfieldCorrection, roiRequest(kRoi)).type, 0);
    const cv::Mat frame = correctedCapture(bench);
    QVERIFY(!frame.empty());
    const cv::Mat corrected = frame(kRoi);
    double lowest = 0, highest = 0;
    cv::minMaxLoc(corrected, &lowest, &highest);
    const double mean = cv::mean(corrected)[0];
    // A spread within 1 % of the mean shows that the new matrix replaced the cached one. The mean
    // above 50 rules out a dark or empty region passing trivially.
    QVERIFY2(mean > 50 && highest - lowest <= 0.01 * mean,
             qPrintable(QString("%1 .. %2, mean %3").arg(lowest).arg(highest).arg(mean)));
}

void TestGenericFlatfieldCorrectionCommand::twoColoursWriteNothing()
{
    InstrumentBench bench(whiteField(), vignetted(true));
    QVERIFY(bench.isValid());
    // Two colours in one capture make the calibration fail with code 31.
    QCOMPARE(capture({1, 2}).type, 0);
    const CommandAnswer answer = exchange(GenericFlatfieldCorrection, roiRequest(kRoi));
    QCOMPARE(answer.errorCode(), 31);
    QVERIFY(QDir(bench.calibrationFolder()).entryList(QDir::Files).isEmpty());
    // The ROI from the request is stored even though the command then fails and writes no file.
    QCOMPARE(bench.calibration().genericFlatFieldRoi(), kRoi);
}

void TestGenericFlatfieldCorrectionCommand::missingFolderStillResetsTheCache()
{
    InstrumentBench bench(whiteField(), vignetted(false));
    QVERIFY(bench.isValid());
    QCOMPARE(capture({1}).type, 0);
    QCOMPARE(exchange(GenericFlatfieldCorrection, roiRequest(kRoi)).type, 0);
    QVERIFY(!correctedCapture(bench).empty());

    // Deleting the folder makes the next matrix write fail while the camera still holds the
    // earlier matrix.
    QVERIFY(QDir(bench.calibrationFolder()).removeRecursively());
    QCOMPARE(capture({1}).type, 0);
    const CommandAnswer answer = exchange(GenericFlatfieldCorrection, roiRequest(kRoi));
    QCOMPARE(answer.errorCode(), 21);
    // The error message names the calibration folder it could not write to.
    QVERIFY(answer.reply.value("ErrorMessage").toString().contains(bench.calibrationFolder()));
    // Nothing cached any more: the file is gone, so no correction.
    QVERIFY(correctedCapture(bench).empty());
}

void TestGenericFlatfieldCorrectionCommand::emptyRoiAfterStoringIt()
{
    InstrumentBench bench(whiteField(), vignetted(true));
    QVERIFY(bench.isValid());
    QCOMPARE(capture({1}).type, 0);
    const CommandAnswer answer = exchange(GenericFlatfieldCorrection, roiRequest(cv::Rect(100, 100, 0, 110)));
    QCOMPARE(answer.errorCode(), 11);
    QCOMPARE(answer.reply.value("ErrorMessage").toString(), QString("ROI of flatfield is empty!"));
    // The zero-width ROI is stored before the emptiness check rejects it, and no file is written.
    QCOMPARE(bench.calibration().genericFlatFieldRoi(), cv::Rect(100, 100, 0, 110));
    QVERIFY(QDir(bench.calibrationFolder()).entryList(QDir::Files).isEmpty());
}

void TestGenericFlatfieldCorrectionCommand::roiOutsideTheImageFails()
{
    InstrumentBench bench(whiteField(), vignetted(true));
    QVERIFY(bench.isValid());
    QCOMPARE(exchange(GenericFlatfieldCorrection, roiRequest(kRoi)).errorCode(), 11); // no image yet
    QCOMPARE(capture({1}).type, 0);
    // An x of 2500 places the ROI outside the simulated frame, with the same code as a missing
    // image but a message mentioning "outside".
    const CommandAnswer answer = exchange(GenericFlatfieldCorrection, roiRequest(cv::Rect(2500, 100, 110, 110)));
    QCOMPARE(answer.errorCode(), 11);
    QVERIFY(answer.reply.value("ErrorMessage").toString().contains("outside"));
    // A refused ROI ends the command only, not the connection.
    QVERIFY(!answer.closed);
}

void TestGenericFlatfieldCorrectionCommand::refusedWriteKeepsTheOldMatrix()
{
    InstrumentBench bench(whiteField(), vignetted(true));
    QVERIFY(bench.isValid());
    const QString path = inFolder(bench, "Green_GenericFlatfieldCorrectedMatrix.mat");
    QVERIFY(MatrixFile::saveWithMetadata(path, cv::Mat(kRoi.size(), CV_32FC1, cv::Scalar(0.5))));
    const QByteArray old = contentOf(path);
    QCOMPARE(capture({1}).type, 0);
    GenericFlatfieldCorrectionCommand command;
    // The command is parsed and executed directly on the shared pipeline, so RefusedWrites can be
    // scoped around execute alone.
    QVERIFY(command.fromJson(roiRequest(kRoi)));
    {
        RefusedWrites refused;
        QVERIFY(refused.isValid());
        QVERIFY(!command.execute(studioPipeline()));
    }
    QCOMPARE(command.errorCode(), 21);
    QVERIFY(command.errorMessage().contains(path));
    // The failed write leaves the old file's bytes exactly as they were.
    QCOMPARE(contentOf(path), old);
}

void TestGenericFlatfieldCorrectionCommand::filePathsNameTheColour()
{
    InstrumentBench bench;
    QVERIFY(bench.isValid());
    // The matrix path is the colour name plus a fixed suffix, placed in the bench's calibration
    // folder.
    QCOMPARE(GenericFlatfieldCorrectionCommand::getFlatfieldCorrectedMatrixFilepath("Blue"),
             inFolder(bench, "Blue_GenericFlatfieldCorrectedMatrix.mat"));
}

QTEST_GUILESS_MAIN(TestGenericFlatfieldCorrectionCommand)
#include "tst_genericflatfieldcorrectioncommand.moc"
