/*
 * Tests for writing generated frames as image files and for the replay-frames program that fills a
 * camera replay folder. Frames are written with SceneFiles, read back with OpenCV as stored, and
 * compared pixel by pixel. The program is started as a child process through run(), whose exit
 * code and merged output are checked. replayImages lists image files by name, the order in which a
 * replaying camera takes them.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <opencv2/imgcodecs.hpp>

#include "tests/support/scenes/scenefiles.h"
#include "tests/support/scenes/scenerenderer.h"
#include "tests/support/scenes/sceneselfcheck.h"

using namespace KT7Test;

Q_DECLARE_METATYPE(KT7Test::ImageFileType)

namespace {

// The program path comes from this definition as a string literal.
const char kProgram[] = KT7_REPLAY_FRAMES;

// The names the replaying camera would take, in its (name) order.
QStringList replayImages(const QString& folder)
{
    // Only files with the four image extensions are listed, sorted by name, so a folder named like
    // an image does not appear.
    return QDir(folder).entryList({ "*.png", "*.tif", "*.tiff", "*.bmp" }, QDir::Files, QDir::Name);
}

int run(const QStringList& arguments, QString* output = nullptr)
{
    QProcess process;
    // Merged channels put both stdout and stderr into the captured output.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QString::fromLatin1(kProgram), arguments);
    // The process has two minutes; a timeout or crash returns -1, which no expected exit code
    // matches.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    if (output)
        *output = QString::fromLocal8Bit(process.readAll());
    return process.exitCode();
}

} // namespace

class TestSceneFiles : public QObject
{
    Q_OBJECT
private slots:
    void namesSortInFrameOrder();
    void framesSurviveTheFile_data();
    void framesSurviveTheFile();
    void unwritableFolderThrows();
    void holdsImagesLooksAtImageFilesOnly();
    void replayScenesPassTheirSelfCheck();
    void programFillsOnlyAnEmptyFolder();
    void programRefusesBadArguments();
};

void TestSceneFiles::namesSortInFrameOrder()
{
    // Four-digit zero padding makes name order equal frame order, e.g. frame_0009 sorts before
    // frame_0010; TIFF files use the three-letter .tif extension.
    QCOMPARE(QString::fromStdString(SceneFiles::fileName(1, ImageFileType::Png)), QString("frame_0001.png"));
    QCOMPARE(QString::fromStdString(SceneFiles::fileName(12, ImageFileType::Tiff, "drawer")), QString("drawer_0012.tif"));
    QCOMPARE(QString::fromStdString(SceneFiles::fileName(3, ImageFileType::Bmp)), QString("frame_0003.bmp"));
    QVERIFY(SceneFiles::fileName(9, ImageFileType::Png) < SceneFiles::fileName(10, ImageFileType::Png));
}

void TestSceneFiles::framesSurviveTheFile_data()
{
    QTest::addColumn<ImageFileType>("type");
    QTest::newRow("PNG") << ImageFileType::Png;
    QTest::newRow("TIFF") << ImageFileType::Tiff;
    QTest::newRow("BMP") << ImageFileType::Bmp;
}

void TestSceneFiles::framesSurviveTheFile()
{
    QFETCH(ImageFileType, type);
    QTemporaryDir dir;
    // The nested folder does not exist yet, so writeFrames must create it.
    const QString folder = dir.filePath("replay/new");
    cv::Mat first(40, 60, CV_8UC1);
    // Random values make every pixel value count, so only an exact lossless round trip passes.
    cv::randu(first, 0, 256);
    const cv::Mat second(40, 60, CV_8UC1, cv::Scalar(7));
    const std::vector<std::string> paths = SceneFiles::writeFrames(folder.toStdString(), { first, second }, type);
    QCOMPARE(paths.size(), size_t(2));
    QCOMPARE(replayImages(folder).size(), 2);
    // Read the way the replaying camera reads: as stored.
    const cv::Mat loaded = cv::imread(paths[0], cv::IMREAD_ANYDEPTH | cv::IMREAD_ANYCOLOR);
    QCOMPARE(loaded.type(), CV_8UC1);
    QCOMPARE(cv::norm(loaded, first, cv::NORM_INF), 0.0);
}

void TestSceneFiles::unwritableFolderThrows()
{
    QTemporaryDir dir;
    // A plain file named plain makes plain/below impossible to create, so writing there must throw
    // std::runtime_error.
    QFile file(dir.filePath("plain"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const cv::Mat frame(4, 4, CV_8UC1, cv::Scalar(1));
    QVERIFY_EXCEPTION_THROWN(SceneFiles::writeFrames(dir.filePath("plain/below").toStdString(), { frame }, ImageFileType::Png),
                             std::runtime_error);
}

void TestSceneFiles::holdsImagesLooksAtImageFilesOnly()
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    // Both an empty folder and a missing one count as holding no images.
    QVERIFY(!SceneFiles::holdsImages(folder));
    QVERIFY(!SceneFiles::holdsImages(folder + "/missing"));
    QFile notes(dir.filePath("notes.txt"));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.close();
    // A text file and a folder named folder.png do not count; the upper-case A.TIFF does, so
    // extensions match regardless of case.
    QVERIFY(QDir(dir.path()).mkdir("folder.png"));
    QVERIFY(!SceneFiles::holdsImages(folder));
    QFile image(dir.filePath("A.TIFF"));
    QVERIFY(image.open(QIODevice::WriteOnly));
    image.close();
    QVERIFY(SceneFiles::holdsImages(folder));
}

void TestSceneFiles::replayScenesPassTheirSelfCheck()
{
    const std::vector<CassetteScene> scenes = SceneFiles::replayScenes();
    QVERIFY(scenes.size() >= 4);
    // The first replay scene is expected to show no cassette.
    QVERIFY(!scenes.front().drawCassette);
    // Across all scenes at least one QR code and one libdmtx-encoded Data Matrix must appear, so
    // the replay set covers both kinds of code.
    bool qr = false;
    bool libdmtx = false;
    for (const CassetteScene& scene : scenes) {
        const SceneFrame frame = SceneRenderer::render(scene);
        const std::vector<std::string> problems = SceneSelfCheck::problems(frame);
        QVERIFY2(problems.empty(), problems.empty() ? "" : problems.front().c_str());
        for (const SceneTruth::Code& code : frame.truth.codes) {
            qr = qr || code.format == CodeFormat::QrCode;
            libdmtx = libdmtx || code.encodedByLibdmtx;
        }
    }
    QVERIFY(qr);
    QVERIFY(libdmtx);
}

void TestSceneFiles::programFillsOnlyAnEmptyFolder()
{
    QTemporaryDir dir;
    // A deep path under the temporary folder, which the program must create.
    const QString folder = dir.filePath("media/sdcard/kt/dummy_image_folder");
    QString output;
    QCOMPARE(run({ folder }, &output), 0);
    const QStringList names = replayImages(folder);
    // One file per replay scene, in the default PNG type, starting at frame_0001.png.
    QCOMPARE(names.size(), int(SceneFiles::replayScenes().size()));
    QCOMPARE(names.first(), QString("frame_0001.png"));
    const cv::Mat first = cv::imread(QDir(folder).filePath(names.first()).toStdString(), cv::IMREAD_UNCHANGED);
    QCOMPARE(first.type(), CV_8UC1);
    QCOMPARE(first.size(), cv::Size(2592, 1944));

    // The last file's time is kept; a second run, even one asking for BMP, must report existing
    // images and leave the names and that time unchanged.
    const QDateTime written = QFileInfo(QDir(folder).filePath(names.last())).lastModified();
    QCOMPARE(run({ folder, "bmp" }, &output), 0);
    QVERIFY2(output.contains("holds images already"), qPrintable(output));
    QCOMPARE(replayImages(folder), names);
    QCOMPARE(QFileInfo(QDir(folder).filePath(names.last())).lastModified(), written);
}

void TestSceneFiles::programRefusesBadArguments()
{
    QTemporaryDir dir;
    // Missing arguments and an unknown type both exit with 2, and the bad type writes nothing; a
    // folder below a plain file cannot be created, so the program exits with 1.
    QCOMPARE(run({}), 2);
    QCOMPARE(run({ dir.path(), "jpeg" }), 2);
    QVERIFY(replayImages(dir.path()).isEmpty());
    QFile file(dir.filePath("plain"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QCOMPARE(run({ dir.filePath("plain/below") }), 1);
}

// Only a core application is created, with no GUI.
QTEST_GUILESS_MAIN(TestSceneFiles)
#include "tst_scenefiles.moc"
