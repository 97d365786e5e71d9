/*
 * Tests the drawer check, which looks for a disc near a calibrated reference position in the image
 * and decides whether the drawer is fully inserted. The tests feed it drawn frames through
 * drawerIsInserted, lists of circles through acceptsCircles, an empty pipeline through execute,
 * and real captures in which it runs as the registered drawer check. The switches are written to
 * the image processing INI and reloaded before each case. Debug images and the duration file land
 * in the current folder, which initTestCase points at a temporary folder so each test can list
 * exactly what was written.
 */
#include <QtTest>

#include <algorithm>

#include <QJsonDocument>
#include <QSettings>
#include <QTemporaryDir>

#include "camera/settingscontroller.h"
#include "common/settings_calibration.h"
#include "common/settings_image_processing.h"
#include "imageprocessingworkflow/calibration/checkdrawercommand.h"
#include "imageprocessingworkflow/framework/pipelinecontext.h"
#include "tests/imageprocessingworkflow/calibration/drawerframe.h"
#include "tests/support/programlogcapture.h"
#include "tests/support/simcamera/instrumentbench.h"
#include "tests/support/simcamera/scripteddrawercheck.h"
#include "tests/support/workflow/commandexchange.h"

using namespace KT7ImgProcWorkflow;
using namespace KT7Test;

Q_DECLARE_METATYPE(std::vector<cv::Vec3f>)

namespace {

// Moved22, Radius80 and NoDisc each change one property of the instrument scene; Empty means no
// image at all.
enum SceneKind { Closed, Moved22, Radius80, NoDisc, Empty };

cv::Mat frameOf(SceneKind kind)
{
    // An empty Mat, so the check must cope with an image that has no pixels.
    if (kind == Empty)
        return cv::Mat();
    Simulation::CassetteScene scene = Simulation::CassetteScene::instrument();
    if (kind == Moved22)
        scene.discCentre.x += 22;
    if (kind == Radius80)
        scene.discRadius = 80;
    if (kind == NoDisc)
        scene.drawDisc = false;
    return drawerFrame(scene);
}

SettingsImageProcessing& imageSettings()
{
    return *SettingsController::instance()->imageProcessingSettings();
}

SettingsCalibration& calibration()
{
    return *SettingsController::instance()->calibrationSettings();
}

void setSwitches(bool detection, bool drawerDebug, bool barcodeDebug)
{
    {
        // The inner scope destroys this QSettings object, which writes its values to the file,
        // before reloadSettings reads the file back.
        QSettings file(imageSettings().filePath(), QSettings::IniFormat);
        file.setValue(QStringLiteral("Drawer/DrawerDetectionEnabled"), detection);
        file.setValue(QStringLiteral("Drawer/DrawerDetectionDebugEnabled"), drawerDebug);
        file.setValue(QStringLiteral("Barcode/BarcodeDetectionDebugEnabled"), barcodeDebug);
    }
    imageSettings().reloadSettings();
}

QStringList debugFiles()
{
    // The list is sorted by name so it can be compared directly with the expected file list.
    return QDir::current().entryList({QStringLiteral("*.png"), QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
}

int linesOf(const QStringList& lines, const QString& text)
{
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const QString& l) { return l.contains(text); }));
}

} // namespace

class TestCheckDrawerCommand : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void judgesTheImage_data();
    void judgesTheImage();
    void acceptsCircleLists_data();
    void acceptsCircleLists();
    void areaAtTheImageEdges_data();
    void areaAtTheImageEdges();
    void successAppendsADurationLine();
    void capturesRunTheRegisteredCheck_data();
    void capturesRunTheRegisteredCheck();
    void replyCarriesSuccessAndMessage();

private:
    QTemporaryDir m_folder;
    QString m_previousFolder;
    // The settings of every test; the camera only for the tests that capture.
    std::unique_ptr<CameraBench> m_settingsBench;
    std::unique_ptr<InstrumentBench> m_instrumentBench;
};

void TestCheckDrawerCommand::initTestCase()
{
    QVERIFY(m_folder.isValid());
    m_previousFolder = QDir::currentPath();
    // Debug files are written into the current folder; moving it to the temporary folder lets
    // debugFiles see only the files from this run.
    QVERIFY(QDir::setCurrent(m_folder.path()));
}

void TestCheckDrawerCommand::cleanupTestCase()
{
    QDir::setCurrent(m_previousFolder);
}

void TestCheckDrawerCommand::init()
{
    // Starting the simulated camera draws frames: most tests judge images of their own.
    if (QTest::currentTestFunction() == QLatin1String("capturesRunTheRegisteredCheck")) {
        // Only this test needs the camera, and it uses the drawer-open scene so that the real
        // check fails on the captured frames.
        m_instrumentBench = std::make_unique<InstrumentBench>(Simulation::CassetteScene::instrumentDrawerOpen());
        QVERIFY(m_instrumentBench->isValid());
    } else {
        m_settingsBench = std::make_unique<CameraBench>();
        QVERIFY(m_settingsBench->isValid());
    }
    // Removes leftover files so each row counts only its own debug files.
    for (const QString& name : debugFiles())
        QDir::current().remove(name);
}

void TestCheckDrawerCommand::cleanup()
{
    // Both benches are reset, because init creates one or the other.
    studioPipeline().clear();
    m_instrumentBench.reset();
    m_settingsBench.reset();
}

void TestCheckDrawerCommand::judgesTheImage_data()
{
    QTest::addColumn<int>("scene");
    QTest::addColumn<bool>("detection");
    QTest::addColumn<bool>("inserted");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("errorLine");
    QTest::addColumn<int>("distanceWarnings");
    QTest::addColumn<int>("sizeWarnings");
    QTest::addColumn<QStringList>("files");

    // With detection off, the check passes even on an empty image or an image with no disc.
    QTest::newRow("closed") << int(Closed) << true << true << 1 << QString() << 0 << 0 << QStringList();
    QTest::newRow("detection off, empty image") << int(Empty) << false << true << 1 << QString() << 0 << 0
                                                 << QStringList();
    QTest::newRow("detection off, no disc") << int(NoDisc) << false << true << 1 << QString() << 0 << 0
                                            << QStringList();
    // A disc 22 px from its reference gives one distance warning, and a radius of 80, outside 54
    // to 76, gives one size warning; both cases save NotRecognizedDrawerFeature.png.
    QTest::newRow("moved 22 px") << int(Moved22) << true << false << 3 << "not in the correct positions" << 1 << 0
                                 << QStringList{"NotRecognizedDrawerFeature.png"};
    QTest::newRow("radius 80") << int(Radius80) << true << false << 3 << "not in the correct positions" << 0 << 1
                               << QStringList{"NotRecognizedDrawerFeature.png"};
    // A missing disc gives its own error and NoCircleFound.png; the empty image fails on the
    // reference area and writes no file.
    QTest::newRow("no disc") << int(NoDisc) << true << false << 3 << "No circle detected!" << 0 << 0
                             << QStringList{"NoCircleFound.png"};
    QTest::newRow("empty image") << int(Empty) << true << false << 3 << "reference area (2028, 1630" << 0 << 0
                                 << QStringList();
}

void TestCheckDrawerCommand::judgesTheImage()
{
    QFETCH(int, scene);
    QFETCH(bool, detection);
    QFETCH(bool, inserted);
    QFETCH(int, code);
    QFETCH(QString, errorLine);
    QFETCH(int, distanceWarnings);
    QFETCH(int, sizeWarnings);
    QFETCH(QStringList, files);

    // Drawer debug is on, so the debug images named in the rows' file lists are written.
    setSwitches(detection, true, false);
    const cv::Mat image = frameOf(static_cast<SceneKind>(scene));
    ProgramLogCapture log;
    CheckDrawerCommand check;
    QCOMPARE(check.drawerIsInserted(image), inserted);
    QCOMPARE(check.errorCode(), code);
    // The message is the same whether or not the drawer is inserted; only the code, 1 or 3, tells
    // the two apart.
    QCOMPARE(check.errorMessage(), QStringLiteral("Drawer is not completely inserted!"));
    const QStringList warnings = log.lines("warning");
    QCOMPARE(linesOf(warnings, "from the reference position"), distanceWarnings);
    QCOMPARE(linesOf(warnings, "but the size must be between 54 and 76"), sizeWarnings);
    if (errorLine.isEmpty())
        QVERIFY2(log.errors().isEmpty(), qPrintable(log.errors().join('\n')));
    else
        QCOMPARE(linesOf(log.errors(), errorLine), 1);
    QCOMPARE(debugFiles(), files);
}

void TestCheckDrawerCommand::acceptsCircleLists_data()
{
    QTest::addColumn<std::vector<cv::Vec3f>>("circles");
    QTest::addColumn<bool>("inserted");
    QTest::addColumn<QString>("logLine");
    QTest::addColumn<int>("lines");

    // The area starts at (2028, 1630): area (130, 130) is the reference centre.
    QTest::newRow("radius 54") << std::vector<cv::Vec3f>{{130, 130, 54}} << true << "successfully detected" << 1;
    // Radii 54 and 76 are both accepted, so the size range is inclusive; 53.9 and 76.1, just
    // outside it, fail.
    QTest::newRow("radius 76") << std::vector<cv::Vec3f>{{130, 130, 76}} << true << "successfully detected" << 1;
    QTest::newRow("radius 53.9") << std::vector<cv::Vec3f>{{130, 130, 53.9f}} << false << "size must be" << 1;
    QTest::newRow("radius 76.1") << std::vector<cv::Vec3f>{{130, 130, 76.1f}} << false << "size must be" << 1;
    // 2028 + 145.9 = 2173.9 is logged as 2173, which is 15 from the reference 2158 and passes; at
    // 146 the position 2174 is 16 away and fails, so the position is cut to whole pixels before
    // the distance is taken.
    QTest::newRow("distance exactly 15") << std::vector<cv::Vec3f>{{145.9f, 130, 65}} << true << "(2173, 1760)" << 1;
    QTest::newRow("distance 16") << std::vector<cv::Vec3f>{{146, 130, 65}} << false << "distance 16 " << 1;
    // 2028 + 64.9 = 2092.9 is cut to 2092, which is 66 from 2158, and 1630 + 130.2 is cut the same
    // way to 1760.
    QTest::newRow("truncated world position")
        << std::vector<cv::Vec3f>{{64.9f, 130.2f, 65}} << false << "position (2092, 1760) and the distance 66" << 1;
    // Both circles qualify, but the log names the first one, with radius 60, so the first passing
    // circle decides.
    QTest::newRow("two qualifying, the first decides")
        << std::vector<cv::Vec3f>{{130, 130, 60}, {131, 131, 70}} << true << "radius 60, on the position (2158, 1760)"
        << 1;
    // A rejected circle before an accepted one still gives exactly one success line.
    QTest::newRow("rejected, then accepted")
        << std::vector<cv::Vec3f>{{10, 10, 65}, {130, 130, 70}} << true << "successfully detected" << 1;
}

void TestCheckDrawerCommand::acceptsCircleLists()
{
    QFETCH(std::vector<cv::Vec3f>, circles);
    QFETCH(bool, inserted);
    QFETCH(QString, logLine);
    QFETCH(int, lines);

    // Drawer debug is off, so acceptsCircles writes no debug image in these rows.
    setSwitches(true, false, false);
    ProgramLogCapture log;
    CheckDrawerCommand check;
    QCOMPARE(check.acceptsCircles(circles, cv::Mat(260, 260, CV_8UC1, cv::Scalar(0)), std::chrono::steady_clock::now()),
             inserted);
    QCOMPARE(check.errorCode(), inserted ? 1 : 3);
    // Debug, warning and error lines are taken together, so the text is counted at whatever level
    // it was logged.
    const QStringList all = log.lines("debug") + log.lines("warning") + log.errors();
    QCOMPARE(linesOf(all, logLine), lines);
    QCOMPARE(linesOf(all, "successfully detected"), inserted ? 1 : 0);
}

void TestCheckDrawerCommand::areaAtTheImageEdges_data()
{
    QTest::addColumn<QPointF>("centre");
    QTest::addColumn<bool>("inserted");

    // The disc drawn at the reference: the area reaches 130 px past the right edge's 2592 - 2520 = 72.
    QTest::newRow("clipped at the right edge") << QPointF(2520, 1760) << true;
    // Near the right and bottom edges the area is cut off, but the disc is still inside, and the
    // check passes.
    QTest::newRow("clipped at the bottom edge") << QPointF(1200, 1860) << true;
    // In these rows the area would start outside the image, for example at 100 - 130 = -30 on the
    // left, or its centre lies beyond 2592 on the right; each fails with one reference area error.
    QTest::newRow("left of the image") << QPointF(100, 1760) << false;
    QTest::newRow("above the image") << QPointF(1200, 100) << false;
    QTest::newRow("past the right edge") << QPointF(2800, 1760) << false;
}

void TestCheckDrawerCommand::areaAtTheImageEdges()
{
    QFETCH(QPointF, centre);
    QFETCH(bool, inserted);

    setSwitches(true, false, false);
    // The calibrated reference moves together with the disc, so only the image edge decides the
    // outcome.
    QVERIFY(calibration().setFeatureCenter(float(centre.x()), float(centre.y())));
    Simulation::CassetteScene scene = Simulation::CassetteScene::instrument();
    scene.discCentre = cv::Point2d(centre.x(), centre.y());
    // The patches are removed so that only the disc is drawn.
    scene.patches.clear();
    const cv::Mat image = drawerFrame(scene);

    ProgramLogCapture log;
    CheckDrawerCommand check;
    QCOMPARE(check.drawerIsInserted(image), inserted);
    QCOMPARE(check.errorCode(), inserted ? 1 : 3);
    if (!inserted)
        QCOMPARE(linesOf(log.errors(), "reference area"), 1);
}

void TestCheckDrawerCommand::successAppendsADurationLine()
{
    // The third switch, barcode debug, turns the duration file on; drawer debug is off, so no
    // image is saved.
    setSwitches(true, false, true);
    const cv::Mat closed = frameOf(Closed);
    const cv::Mat open = frameOf(NoDisc);
    // The frames are closed, open, closed: two successes around one failure.
    for (const cv::Mat* image : {&closed, &open, &closed}) {
        CheckDrawerCommand check;
        check.drawerIsInserted(*image);
    }
    QFile file(QStringLiteral("DrawerDetectionDuration.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Only the two successes append a line; the failed check in the middle adds nothing.
    const QList<QByteArray> lines = file.readAll().split('\n');
    QCOMPARE(lines.size(), 3); // two lines and the last line feed
    for (int i = 0; i < 2; ++i) {
        bool number = false;
        lines[i].toInt(&number);
        QVERIFY2(number, lines[i].constData());
    }
    QVERIFY(!QFile::exists(QStringLiteral("NoCircleFound.png")));
}

void TestCheckDrawerCommand::capturesRunTheRegisteredCheck_data()
{
    QTest::addColumn<int>("averaged");
    QTest::newRow("single capture") << 1;
    QTest::newRow("averaged capture") << 3;
}

void TestCheckDrawerCommand::capturesRunTheRegisteredCheck()
{
    QFETCH(int, averaged);
    setSwitches(true, false, false);
    // The row's averaged count goes into NAI.
    const QByteArray request =
        QStringLiteral(R"({"V":"2.0.0","NAI":%1,"FC":false,"UseGrayValueTarget":false})").arg(averaged).toUtf8();
    const QJsonObject capture = QJsonDocument::fromJson(request).object();

    // The drawer-open scene fails the real check, so the capture answers with error 3 and the
    // drawer message.
    const CommandAnswer open = exchange(0, capture);
    QCOMPARE(open.errorCode(), 3);
    QCOMPARE(open.reply.value("ErrorMessage").toString(), QStringLiteral("Drawer is not completely inserted!"));
    {
        // While this object exists, the scripted check takes the place of the registered one and
        // the same capture succeeds; it must have been called at least once.
        ScriptedDrawerCheck passing({}, 3, QStringLiteral("scripted"));
        QCOMPARE(exchange(0, capture).tag, 0);
        QVERIFY(passing.calls() >= 1);
    }
    // Once the scripted check is gone, create yields a CheckDrawerCommand again, and the capture
    // fails as before.
    QVERIFY(dynamic_cast<CheckDrawerCommand*>(DrawerCheck::create().get()));
    QCOMPARE(exchange(0, capture).errorCode(), 3);
}

void TestCheckDrawerCommand::replyCarriesSuccessAndMessage()
{
    setSwitches(true, false, false);
    for (const bool closed : {false, true}) {
        PipelineContext pipeline;
        CheckDrawerCommand check;
        // Nothing captured: the check has no image to find the drawer in.
        if (closed)
            setSwitches(false, false, false);
        // Detection is on in the first pass, so the empty pipeline fails; in the second pass the
        // switch was turned off after the command was built, and execute still follows it and
        // passes without an image.
        QCOMPARE(check.execute(pipeline), closed);
        const TcpReply reply = check.getTcpReply();
        // The reply is JSON whose JI field holds a second JSON document as text, which is decoded
        // again below.
        const QJsonObject document =
            QJsonDocument::fromJson(QByteArray(reply.data, reply.size)).object();
        QCOMPARE(document.value("Tag").toInt(), 12);
        const QJsonObject ji = QJsonDocument::fromJson(document.value("JI").toString().toUtf8()).object();
        QCOMPARE(ji.value("V").toInt(), 1);
        QCOMPARE(ji.value("Success").toBool(), closed);
        // The message is sent even when Success is true.
        QCOMPARE(ji.value("ErrorMessage").toString(), QStringLiteral("Drawer is not completely inserted!"));
    }
}

QTEST_GUILESS_MAIN(TestCheckDrawerCommand)
#include "tst_checkdrawercommand.moc"
