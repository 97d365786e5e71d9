#include <QtTest>

#include <opencv2/imgcodecs.hpp>

#include "camera/dummycamerainterface.h"
#include "camera/imageprocessingworkflowerrors.h"
#include "common/settings_calibration.h"
#include "tests/support/programlogcapture.h"
#include "tests/support/simcamera/camerabench.h"

using namespace KT7ImgProcWorkflow;

// Each test file is a small uniform image whose gray value names it.
class TestDummyCameraInterface : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cyclesInNameOrder();
    void touchedFileRestarts();
    void removedFileIsNeverIndexed();
    void olderNewFileRestarts();
    void emptyOrMissingFolder();
    void grayValueTargetIsNextFile();
    void bisectionEndsAfterBoundedPasses();
    void averageRefusesFramesUnlikeSensor();

private:
    // Writes a uniform image; mtime seconds after a fixed moment.
    void writeImage(const QString& name, int gray, int mtime, cv::Size size = cv::Size(8, 4));
    // Returns -1 when the capture is empty. Otherwise it returns pixel (0, 0), which names the
    // file because every test image is uniform.
    int nextGray(DummyCameraInterface& camera);

    // Replaced in `init` before each test, so every test starts from an empty folder and the
    // previous folder is removed with the old object.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestDummyCameraInterface::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestDummyCameraInterface::writeImage(const QString& name, int gray, int mtime, cv::Size size)
{
    const QString path = m_dir->filePath(name);
    QVERIFY(cv::imwrite(path.toStdString(), cv::Mat(size, CV_8UC1, cv::Scalar(gray))));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // Times are counted from one fixed moment, so a test sets the order of modification times
    // itself instead of depending on how fast the files were written.
    const QDateTime time = QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC).addSecs(mtime);
    // Without this call, files written within the same second could share a modification time, and
    // the restart tests could not order them.
    QVERIFY(file.setFileTime(time, QFileDevice::FileModificationTime));
}

int TestDummyCameraInterface::nextGray(DummyCameraInterface& camera)
{
    const cv::Mat image = camera.getImageCapture(Global::Green);
    return image.empty() ? -1 : image.at<uchar>(0, 0);
}

void TestDummyCameraInterface::cyclesInNameOrder()
{
    // Names and times are deliberately in different orders (a has time 1, c has 2, b has 3), so
    // the expected 10, 20, 30 shows the order comes from the names. The upper-case `.BMP`
    // extension is still served.
    writeImage(QStringLiteral("b.png"), 20, 3);
    writeImage(QStringLiteral("a.tif"), 10, 1);
    writeImage(QStringLiteral("c.BMP"), 30, 2);
    writeImage(QStringLiteral("d.txt.jpg"), 99, 4); // not an image file of the camera
    DummyCameraInterface camera;
    camera.setDummyImageFolder(m_dir->path());
    QList<int> grays;
    for (int i = 0; i < 7; ++i)
        grays << nextGray(camera);
    QCOMPARE(grays, (QList<int> {10, 20, 30, 10, 20, 30, 10}));
    // After seven captures the last gray was 10, so 20 here shows that the unmodified capture
    // advances the same cursor as the coloured one.
    QCOMPARE(camera.getUnmodifiedImageCapture().at<uchar>(0, 0), uchar(20));
}

void TestDummyCameraInterface::touchedFileRestarts()
{
    writeImage(QStringLiteral("a.png"), 10, 1);
    writeImage(QStringLiteral("b.png"), 20, 2);
    writeImage(QStringLiteral("c.png"), 30, 3);
    DummyCameraInterface camera;
    camera.setDummyImageFolder(m_dir->path());
    QCOMPARE(nextGray(camera), 10);
    QCOMPARE(nextGray(camera), 20);
    // Rewriting b with a later time restarts the cycle at a: the next gray is 10, not the new 21.
    writeImage(QStringLiteral("b.png"), 21, 9);
    QCOMPARE(nextGray(camera), 10);
    QCOMPARE(nextGray(camera), 21);
}

void TestDummyCameraInterface::removedFileIsNeverIndexed()
{
    writeImage(QStringLiteral("a.png"), 10, 3); // the newest stays
    writeImage(QStringLiteral("b.png"), 20, 1);
    writeImage(QStringLiteral("c.png"), 30, 2);
    DummyCameraInterface camera;
    camera.setDummyImageFolder(m_dir->path());
    QCOMPARE(nextGray(camera), 10);
    QCOMPARE(nextGray(camera), 20);
    QCOMPARE(nextGray(camera), 30);
    // Removing c leaves the newest modification time unchanged (a's time 3). The next cycle still
    // serves only a and b.
    QVERIFY(QFile::remove(m_dir->filePath(QStringLiteral("c.png"))));
    QCOMPARE(nextGray(camera), 10);
    QCOMPARE(nextGray(camera), 20);
    QCOMPARE(nextGray(camera), 10);
}

void TestDummyCameraInterface::olderNewFileRestarts()
{
    writeImage(QStringLiteral("b.png"), 20, 5);
    writeImage(QStringLiteral("c.png"), 30, 6);
    DummyCameraInterface camera;
    camera.setDummyImageFolder(m_dir->path());
    QCOMPARE(nextGray(camera), 20);
    // The new file is older than every other file, yet the cycle restarts and serves it first.
    writeImage(QStringLiteral("a.png"), 10, 1);
    QCOMPARE(nextGray(camera), 10);
    QCOMPARE(nextGray(camera), 20);
}

void TestDummyCameraInterface::emptyOrMissingFolder()
{
    DummyCameraInterface camera;
    QVERIFY(camera.getImageCapture(Global::Red).empty());
    camera.setDummyImageFolder(m_dir->filePath(QStringLiteral("missing")));
    QVERIFY(camera.getImageCapture(Global::Red).empty());
    camera.setDummyImageFolder(m_dir->path());
    QVERIFY(camera.getImageCapture(Global::Red).empty());
    // -1 is a sentinel: if it survives, the search wrote no error code for the empty folder.
    camera.m_errorCode = -1;
    cv::Mat image;
    // On an empty folder the search still reports success and hands back an empty image.
    QVERIFY(camera.setIntegrationTimeByGrayValueTarget(image, Global::Red, false));
    QVERIFY(image.empty());
    QCOMPARE(camera.m_errorCode, -1);
}

void TestDummyCameraInterface::grayValueTargetIsNextFile()
{
    writeImage(QStringLiteral("a.png"), 10, 1);
    writeImage(QStringLiteral("b.png"), 20, 2);
    DummyCameraInterface camera;
    camera.setDummyImageFolder(m_dir->path());
    QCOMPARE(nextGray(camera), 10);
    cv::Mat image;
    // For this camera, the linear gray-value search simply returns the next file (20 after 10). It
    // does not adjust anything.
    QVERIFY(camera.setIntegrationTimeByGrayValueTarget(image, Global::Blue, false));
    QCOMPARE(image.at<uchar>(0, 0), uchar(20));
}

void TestDummyCameraInterface::bisectionEndsAfterBoundedPasses()
{
    KT7Test::CameraBench bench;
    QVERIFY(bench.isValid());
    // Full sensor size, so the target region fits. Gray 60 stays far from the target of 120
    // however long the search runs.
    writeImage(QStringLiteral("dark.png"), 60, 1, cv::Size(2592, 1944));
    DummyCameraInterface camera;
    camera.setDummyImageFolder(m_dir->path());
    KT7Test::ProgramLogCapture log;
    cv::Mat image;
    QVERIFY(!camera.setIntegrationTimeByBinarySearch(image, Global::Green, bench.calibration().grayValueTargetRoi(),
                                                     120.0f, 1.0f));
    QCOMPARE(camera.m_errorCode, int(IntegrationTimeError));
    QCOMPARE(camera.m_errorMessage, QStringLiteral("Could not adjust integration time"));
    // One warning per bisection pass, so the count shows the search stops after exactly the
    // bounded number of passes.
    QCOMPARE(log.lines("warning").filter(QStringLiteral("Gray Value Target: 120, actual value: 60")).size(),
             ICameraInterface::MaxBinarySearchPasses);

    // A file too small for the region cannot be measured: a failed capture.
    writeImage(QStringLiteral("dark.png"), 60, 2);
    // Rewritten at the default 8 by 4 size with a later time, so the cycle restarts on the small
    // image.
    camera.m_errorCode = -1;
    QVERIFY(!camera.setIntegrationTimeByBinarySearch(image, Global::Green, bench.calibration().grayValueTargetRoi(),
                                                     120.0f, 1.0f));
    QCOMPARE(camera.m_errorCode, int(CaptureFailed));
    camera.m_errorCode = -1;
    // The 9 by 9 region also exceeds the 8 by 4 image, so the reference search fails the same way.
    QVERIFY(!camera.setIntegrationTimeByGrayValueReference(image, Global::Green, cv::Rect(0, 0, 9, 9), 120.0f,
                                                           1.0f, 10000, 35000, false));
    QCOMPARE(camera.m_errorCode, int(CaptureFailed));
}

void TestDummyCameraInterface::averageRefusesFramesUnlikeSensor()
{
    KT7Test::CameraBench bench;
    QVERIFY(bench.isValid());
    DummyCameraInterface camera;
    camera.setDummyImageFolder(m_dir->path());
    camera.m_errorCode = -1;
    // An empty folder: empty frames, which this camera reports nowhere.
    QVERIFY(camera.getMeanImageCapture(2, false, Global::Green).empty());
    // The mean still sets an error code, even though the single captures of an empty folder report
    // nothing.
    QCOMPARE(camera.m_errorCode, int(CaptureFailed));

    camera.m_errorCode = -1;
    writeImage(QStringLiteral("small.png"), 60, 1);
    QVERIFY(camera.getMeanImageCapture(2, false, Global::Green).empty());
    QCOMPARE(camera.m_errorCode, int(CaptureFailed));
    QCOMPARE(camera.m_errorMessage, QStringLiteral("Could not capture image!"));

    camera.m_errorCode = -1;
    writeImage(QStringLiteral("small.png"), 60, 2, cv::Size(2592, 1944));
    // At sensor size the two frames average to the file's own gray, and the error code stays at
    // its sentinel.
    const cv::Mat average = camera.getMeanImageCaptureByGrayValueTarget(2, false, Global::Green, false);
    QCOMPARE(average.size(), cv::Size(2592, 1944));
    QCOMPARE(average.at<uchar>(5, 5), uchar(60));
    QCOMPARE(camera.m_errorCode, -1);
}

QTEST_GUILESS_MAIN(TestDummyCameraInterface)
#include "tst_dummycamerainterface.moc"
