/*
 * Drives the cassette flat field correction command through the simulated instrument and checks
 * what it leaves behind: matrix and image files in the calibration folder, the ROI and ID list in
 * the calibration settings, and the INI file on disk. Each test that calibrates first captures and
 * finds the cassette with captureAndFindCassette, because the correction works on that shared
 * pipeline state. cleanup clears the pipeline so one test's capture never reaches the next. Every
 * request comes from roiRequest, which always carries kRoi and carries a cassette ID only when one
 * is given.
 */
#include <QtTest>

#include <QDir>
#include <QFile>

#include <opencv2/imgcodecs.hpp>

#include "camera/matrixfile.h"
#include "common/settings_calibration.h"
#include "imageprocessingworkflow/calibration/cassetteflatfieldcorrectioncommand.h"
#include "imageprocessingworkflow/framework/pipelinecontext.h"
#include "tests/support/simcamera/instrumentbench.h"
#include "tests/support/workflow/commandexchange.h"

using namespace KT7ImgProcWorkflow;
using namespace KT7Test;

namespace {

// The ROI every request asks for; the saved matrix must come out with its 110 by 110 size.
const cv::Rect kRoi(200, 150, 110, 110);

// An undefined value leaves the CassetteID key out entirely, which is what separates the "no key"
// row from the "empty" row.
QJsonObject roiRequest(const QJsonValue& cassetteId = QJsonValue::Undefined)
{
    QJsonObject request{{"V", "1.0.0"}, {"X", kRoi.x}, {"Y", kRoi.y}, {"Width", kRoi.width}, {"Height", kRoi.height}};
    if (!cassetteId.isUndefined())
        request.insert("CassetteID", cassetteId);
    return request;
}

// A green capture of the cassette, then its search.
bool captureAndFindCassette()
{
    const CommandAnswer captured = exchange(
        CaptureImage, {{"V", "2.0.0"}, {"NAI", 1}, {"FC", false}, {"C", QJsonArray{1}}, {"UseGrayValueTarget", false}});
    const CommandAnswer found = exchange(FindCassette, {{"V", "3.0.0"}, {"CW", 1800}, {"CH", 600}, {"CSP", 10},
                                                        {"RT", 0.05}, {"FC", false}, {"SC", false}});
    // Both answers must have type 0; if either step fails, the calling test stops at its QVERIFY
    // before any correction is sent.
    return captured.type == 0 && found.type == 0;
}

// Only the bench's calibration folder is searched, so a file written anywhere else does not count.
bool existsIn(InstrumentBench& bench, const QString& name)
{
    return QFile::exists(QDir(bench.calibrationFolder()).filePath(name));
}

} // namespace

class TestCassetteFlatfieldCorrectionCommand : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { studioPipeline().clear(); }
    void calibratesOneCassetteType();
    void withoutIdCalibratesTheDefault_data();
    void withoutIdCalibratesTheDefault();
    void refusesIdsThatAreNoPlainFileName_data();
    void refusesIdsThatAreNoPlainFileName();
    void filePathPutsTheIdFirst();
};

void TestCassetteFlatfieldCorrectionCommand::calibratesOneCassetteType()
{
    InstrumentBench bench(Simulation::CassetteScene::instrumentWithCassette());
    QVERIFY(bench.isValid());
    QVERIFY(captureAndFindCassette());
    // Three runs on the same ID; the ID list checked below must still hold "A12" exactly once, so
    // repeated runs add no duplicates.
    for (int run = 0; run < 3; ++run) {
        const CommandAnswer answer = exchange(CassetteFlatfieldCorrection, roiRequest("A12"));
        QCOMPARE(answer.tag, int(CassetteFlatfieldCorrection));
        QCOMPARE(answer.reply.value("Success").toBool(), true);
    }
    // In both file names the ID comes before the colour.
    QVERIFY(existsIn(bench, "A12Green_CassetteFlatfieldCorrectedMatrix.mat"));
    QVERIFY(existsIn(bench, "A12Green_CassetteFlatfieldImage.png"));
    cv::Mat matrix;
    QVERIFY(MatrixFile::loadWithMetadata(
        CassetteFlatfieldCorrectionCommand::getFlatfieldCorrectedMatrixFilepath("Green", "A12"), matrix));
    QCOMPARE(matrix.size(), kRoi.size());
    QCOMPARE(bench.calibration().cassetteFlatFieldRoi("A12"), kRoi);
    QCOMPARE(bench.calibration().getCassetteIDs(), QStringList{"A12"});
    // The INI file is read directly to prove the values reached disk, under the ID-prefixed group
    // and under the Cassettes group, and are not only held in memory.
    QSettings file(bench.calibration().filePath(), QSettings::IniFormat);
    QCOMPARE(file.value("A12CassetteFlatFieldCorrection/FlatFieldRoiWidth").toInt(), kRoi.width);
    QCOMPARE(file.value("Cassettes/CassetteIDs").toString(), QString("A12"));
    // The default cassette ROI is another one.
    QVERIFY(bench.calibration().cassetteFlatFieldRoi() != kRoi);
}

void TestCassetteFlatfieldCorrectionCommand::withoutIdCalibratesTheDefault_data()
{
    QTest::addColumn<QJsonValue>("cassetteId");
    QTest::newRow("no key") << QJsonValue(QJsonValue::Undefined);
    QTest::newRow("empty") << QJsonValue("");
}

void TestCassetteFlatfieldCorrectionCommand::withoutIdCalibratesTheDefault()
{
    QFETCH(QJsonValue, cassetteId);
    InstrumentBench bench(Simulation::CassetteScene::instrumentWithCassette());
    QVERIFY(bench.isValid());
    QVERIFY(captureAndFindCassette());
    // Both rows must behave the same way: a missing ID and an empty ID each calibrate the default
    // cassette.
    const CommandAnswer answer = exchange(CassetteFlatfieldCorrection, roiRequest(cassetteId));
    QCOMPARE(answer.reply.value("Success").toBool(), true);
    // Without an ID the file names start with the colour alone.
    QVERIFY(existsIn(bench, "Green_CassetteFlatfieldCorrectedMatrix.mat"));
    QVERIFY(existsIn(bench, "Green_CassetteFlatfieldImage.png"));
    QCOMPARE(bench.calibration().cassetteFlatFieldRoi(), kRoi);
    // Calibrating the default cassette adds nothing to the ID list.
    QVERIFY(bench.calibration().getCassetteIDs().isEmpty());
}

void TestCassetteFlatfieldCorrectionCommand::refusesIdsThatAreNoPlainFileName_data()
{
    QTest::addColumn<QJsonValue>("cassetteId");
    // Each row is an ID that would leave the calibration folder or is no usable file name; the
    // last two rows cover the length limit and a bare "..".
    QTest::newRow("parent") << QJsonValue("../x");
    QTest::newRow("slash") << QJsonValue("a/b");
    QTest::newRow("backslash") << QJsonValue("a\\b");
    QTest::newRow("control character") << QJsonValue(QString("a") + QChar(0x07) + "b");
    QTest::newRow("too long") << QJsonValue(QString(CassetteFlatfieldCorrectionCommand::MaxCassetteIdLength + 1, 'a'));
    QTest::newRow("dot dot") << QJsonValue("..");
}

void TestCassetteFlatfieldCorrectionCommand::refusesIdsThatAreNoPlainFileName()
{
    QFETCH(QJsonValue, cassetteId);
    InstrumentBench bench(Simulation::CassetteScene::instrumentWithCassette());
    QVERIFY(bench.isValid());
    QVERIFY(captureAndFindCassette());
    // This snapshot of the bench's whole file tree must be identical after the refusal, so nothing
    // was written, changed or removed.
    const QMap<QString, QByteArray> before = bench.root().tree();
    const CommandAnswer answer = exchange(CassetteFlatfieldCorrection, roiRequest(cassetteId));
    QVERIFY(answer.refused());
    QCOMPARE(bench.root().tree(), before);
}

void TestCassetteFlatfieldCorrectionCommand::filePathPutsTheIdFirst()
{
    // No cassette scene is needed, because the test only builds a path and captures nothing.
    InstrumentBench bench;
    QVERIFY(bench.isValid());
    QCOMPARE(CassetteFlatfieldCorrectionCommand::getFlatfieldCorrectedMatrixFilepath("Blue", "X1"),
             QDir(bench.calibrationFolder()).filePath("X1Blue_CassetteFlatfieldCorrectedMatrix.mat"));
}

QTEST_GUILESS_MAIN(TestCassetteFlatfieldCorrectionCommand)
#include "tst_cassetteflatfieldcorrectioncommand.moc"
