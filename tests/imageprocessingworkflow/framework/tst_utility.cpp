/*
 * Checks the static helpers of Utility: region bounds against an image or the sensor, colour
 * names, PNG and base64 encoding decoded back with OpenCV, binary matrix files, conversions
 * between matrices, vectors and bytes, the bounded image folder, and the listing and id reading of
 * IPM files. writeFile sets modification times so that age-based deletion is predictable, ipm
 * builds a small envelope, and ipmFilesInNameOrder takes the method folder from a CameraBench's
 * settings.
 */
#include <QtTest>

#include <QJsonDocument>
#include <opencv2/imgcodecs.hpp>

#include "common/kt7settings.h"
#include "common/settingsdevice.h"
#include "imageprocessingworkflow/framework/utility.h"
#include "tests/support/simcamera/camerabench.h"
#include "tests/support/workflow/envelope.h"

using KT7ImgProcWorkflow::Utility;

namespace {

// Writes content and sets its modification time mtime seconds after a fixed base, so tests can
// order files by age; any failed step returns false.
bool writeFile(const QString& path, const QByteArray& content, int mtime = 0)
{
    QFile file(path);
    // Flushed first: a later flush would set the time anew.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.flush())
        return false;
    return file.setFileTime(QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC).addSecs(mtime),
                            QFileDevice::FileModificationTime);
}

// A minimal envelope with one tag-0 item, used where only the file's id and checksum matter.
QByteArray ipm(const QString& id)
{
    return KT7Test::envelope({KT7Test::serializedCommand(0, QJsonObject {{QStringLiteral("V"), QStringLiteral("1")}})},
                             id);
}

} // namespace

class TestUtility : public QObject
{
    Q_OBJECT
private slots:
    void roiIsWithinImage_data();
    void roiIsWithinImage();
    void roiIsWithinSensor();
    void colorNames();
    void pngAndBase64RoundTrip();
    void pngDecodesToTheSamePixels_data();
    void pngDecodesToTheSamePixels();
    void savedPngDecodesToTheSamePixels();
    void emptyImageEncodesToNothing();
    void matrixFileRoundTrip();
    void vectorsAndBytes();
    void boundedFolderDeletesOldest();
    void fileNameWithoutDotGetsPng();
    void ipmFilesInNameOrder();
    void ipmId_data();
    void ipmId();
};

void TestUtility::roiIsWithinImage_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("within");
    QTest::newRow("whole image") << 0 << 0 << 100 << 100 << true;
    // 99 + 1 = 100 equals the image width, so the region's end is exclusive and this still fits.
    QTest::newRow("one pixel at the corner") << 99 << 99 << 1 << 1 << true;
    // 1 + 100 = 101 exceeds the width by one column.
    QTest::newRow("one column too far") << 1 << 0 << 100 << 100 << false;
    QTest::newRow("one row too far") << 0 << 1 << 100 << 100 << false;
    QTest::newRow("no width") << 0 << 0 << 0 << 50 << false;
    QTest::newRow("no height") << 0 << 0 << 50 << 0 << false;
    QTest::newRow("negative width") << 10 << 0 << -5 << 50 << false;
    QTest::newRow("left of the image") << -1 << 0 << 10 << 10 << false;
    QTest::newRow("above the image") << 0 << -1 << 10 << 10 << false;
    // 10 + INT_MAX does not fit an int, and the expected answer is false.
    QTest::newRow("end wraps round") << 10 << 0 << INT_MAX << 10 << false;
}

void TestUtility::roiIsWithinImage()
{
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, within);
    const cv::Mat image(100, 100, CV_8UC1);
    QCOMPARE(Utility::roiIsWithinImage(image, x, y, width, height), within);
}

void TestUtility::roiIsWithinSensor()
{
    // Without an image the bounds are the 2592 × 1944 sensor; one column wider or one row lower
    // fails.
    QVERIFY(Utility::roiIsWithinImage(0, 0, 2592, 1944));
    QVERIFY(!Utility::roiIsWithinImage(0, 0, 2593, 1944));
    QVERIFY(!Utility::roiIsWithinImage(0, 1, 2592, 1944));
}

void TestUtility::colorNames()
{
    QCOMPARE(Utility::getColorName(Global::Red), QStringLiteral("Red"));
    QCOMPARE(Utility::getColorName(Global::Green), QStringLiteral("Green"));
    QCOMPARE(Utility::getColorName(Global::Blue), QStringLiteral("Blue"));
    // A value past the three named colours maps to the fallback text compared here.
    QCOMPARE(Utility::getColorName(Global::Color(3)), QStringLiteral("Unkown Color"));
}

void TestUtility::pngAndBase64RoundTrip()
{
    cv::Mat image(37, 53, CV_8UC1);
    cv::randu(image, 0, 256);
    const QByteArray base64 = Utility::matToBase64Png(image, 9);
    // The base64 comes as a single line with no breaks.
    QVERIFY(!base64.contains('\n'));
    const QByteArray png = QByteArray::fromBase64(base64, QByteArray::AbortOnBase64DecodingErrors);
    QVERIFY(png.startsWith("\x89PNG"));
    const std::vector<uchar> bytes(png.begin(), png.end());
    const cv::Mat decoded = cv::imdecode(bytes, cv::IMREAD_UNCHANGED);
    QCOMPARE(decoded.type(), CV_8UC1);
    // A NORM_INF of 0 means no pixel differs at all.
    QCOMPARE(cv::norm(decoded, image, cv::NORM_INF), 0.0);
    QCOMPARE(Utility::matToPng(image, 3).size() > 0, true);
}

void TestUtility::pngDecodesToTheSamePixels_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("cols");
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("cropped");
    QTest::newRow("8-bit frame") << CV_8UC1 << 1944 << 2592 << 9 << false;
    QTest::newRow("16-bit frame") << CV_16UC1 << 1944 << 2592 << 9 << false;
    QTest::newRow("8-bit odd width") << CV_8UC1 << 31 << 77 << 9 << false;
    QTest::newRow("16-bit odd width") << CV_16UC1 << 29 << 101 << 9 << false;
    QTest::newRow("8-bit one row") << CV_8UC1 << 1 << 257 << 9 << false;
    QTest::newRow("16-bit one row") << CV_16UC1 << 1 << 3 << 9 << false;
    QTest::newRow("one column") << CV_16UC1 << 65 << 1 << 9 << false;
    QTest::newRow("one pixel") << CV_8UC1 << 1 << 1 << 9 << false;
    QTest::newRow("8-bit crop of a frame") << CV_8UC1 << 40 << 61 << 9 << true;
    QTest::newRow("16-bit crop of a frame") << CV_16UC1 << 40 << 61 << 9 << true;
    QTest::newRow("8-bit stored") << CV_8UC1 << 33 << 45 << 0 << false;
    QTest::newRow("16-bit level 1") << CV_16UC1 << 33 << 45 << 1 << false;
    QTest::newRow("colour") << CV_8UC3 << 17 << 23 << 9 << false;
}

// Noise over a gradient across the whole range: every byte of a sample varies
// and neighbours differ in both directions.
void TestUtility::pngDecodesToTheSamePixels()
{
    QFETCH(int, type);
    QFETCH(int, rows);
    QFETCH(int, cols);
    QFETCH(int, level);
    QFETCH(bool, cropped);
    // top is the largest sample value of the depth; randu's upper bound is exclusive, hence top +
    // 1.
    const double top = CV_MAT_DEPTH(type) == CV_16U ? 65535.0 : 255.0;
    // Six extra rows and five extra columns leave room for the crop at (3, 2), since 3 + cols and
    // 2 + rows stay inside.
    cv::Mat whole(rows + 6, cols + 5, type);
    cv::randu(whole, cv::Scalar::all(0), cv::Scalar::all(top + 1));
    // The lower half is overwritten row by row with top·row/rows, so in 8 bits row 60 of 100 gets
    // 153, which builds the gradient.
    for (int row = whole.rows / 2; row < whole.rows; ++row)
        whole.row(row).setTo(cv::Scalar::all(top * row / whole.rows));
    // A crop stays a view into whole with its wider row stride, so it is not continuous; the other
    // case clones into a continuous matrix.
    const cv::Mat image = cropped ? whole(cv::Rect(3, 2, cols, rows)) : whole(cv::Rect(0, 0, cols, rows)).clone();
    // A crop of a single row is still continuous, hence the rows == 1 exception.
    QCOMPARE(image.isContinuous(), !cropped || rows == 1);

    const std::vector<uchar> png = Utility::matToPng(image, level);
    // More than just the eight signature bytes.
    QVERIFY(png.size() > 8);
    const cv::Mat decoded = cv::imdecode(png, cv::IMREAD_UNCHANGED);
    QCOMPARE(decoded.type(), type);
    QCOMPARE(decoded.rows, rows);
    QCOMPARE(decoded.cols, cols);
    QCOMPARE(cv::norm(decoded, image, cv::NORM_INF), 0.0);
    const QByteArray base64 = Utility::matToBase64Png(image, level);
    // matToBase64Png gives exactly the base64 of matToPng's bytes at the same level.
    QCOMPARE(QByteArray::fromBase64(base64), QByteArray(reinterpret_cast<const char*>(png.data()), int(png.size())));
}

void TestUtility::savedPngDecodesToTheSamePixels()
{
    QTemporaryDir dir;
    cv::Mat image(123, 97, CV_16UC1);
    cv::randu(image, 0, 65536);
    // The last argument caps how many PNG files the folder keeps, as boundedFolderDeletesOldest
    // checks.
    Utility::saveImageToFolder(image, dir.path(), QStringLiteral("frame"), 5);
    const cv::Mat decoded = cv::imread(dir.filePath(QStringLiteral("frame.png")).toStdString(), cv::IMREAD_UNCHANGED);
    QCOMPARE(decoded.type(), CV_16UC1);
    QCOMPARE(decoded.size(), image.size());
    QCOMPARE(cv::norm(decoded, image, cv::NORM_INF), 0.0);
}

void TestUtility::emptyImageEncodesToNothing()
{
    QVERIFY(Utility::matToPng(cv::Mat(), 9).empty());
    QVERIFY(Utility::matToBase64Png(cv::Mat(), 9).isEmpty());
}

void TestUtility::matrixFileRoundTrip()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("m.mat"));
    const cv::Mat matrix = (cv::Mat_<float>(2, 3) << 1, 2, 3, 4, 5, 6);
    QVERIFY(Utility::saveMatBinaryWithMetadata(path, matrix));
    // 36 bytes against the 24 bytes of six floats: the metadata adds 12 bytes, which saveMatBinary
    // leaves out.
    QCOMPARE(QFileInfo(path).size(), 36);
    cv::Mat loaded;
    QVERIFY(Utility::loadMatBinaryWithMetadata(path, loaded));
    QCOMPARE(cv::norm(loaded, matrix, cv::NORM_INF), 0.0);
    QVERIFY(Utility::saveMatBinary(path, matrix));
    QCOMPARE(QFileInfo(path).size(), 24);
}

void TestUtility::vectorsAndBytes()
{
    const std::vector<double> values {1.5, -2.0, 3.25};
    const cv::Mat row = Utility::vectorTo1DMat(values);
    QCOMPARE(row.rows, 1);
    QCOMPARE(row.cols, 3);
    QCOMPARE(row.type(), CV_64FC1);
    QCOMPARE(Utility::matToVector(row), values);
    // A region of a larger matrix is read row by row.
    const cv::Mat grid = (cv::Mat_<double>(3, 3) << 1, 2, 3, 4, 5, 6, 7, 8, 9);
    // The 2 × 2 region at (1, 1) holds 5, 6 and 8, 9, read row by row despite the gap in the
    // parent's rows.
    QCOMPARE(Utility::matToVector(grid(cv::Rect(1, 1, 2, 2))), (std::vector<double> {5, 6, 8, 9}));

    const cv::Mat gray = (cv::Mat_<uchar>(2, 2) << 1, 2, 3, 4);
    QCOMPARE(Utility::fromMatToByteArray(gray), QByteArray("\x01\x02\x03\x04"));
    // 2 × 3 samples of 2 bytes each make 12 bytes.
    QCOMPARE(Utility::fromMatToByteArray(cv::Mat(2, 3, CV_16UC1, cv::Scalar(1))).size(), 12);
    // A three-channel matrix yields an empty array.
    QVERIFY(Utility::fromMatToByteArray(cv::Mat(2, 2, CV_8UC3)).isEmpty());
}

void TestUtility::boundedFolderDeletesOldest()
{
    QTemporaryDir dir;
    for (int i = 0; i < 7; ++i)
        QVERIFY(writeFile(dir.filePath(QStringLiteral("old%1.png").arg(i)), "x", i));
    // notes.txt is older than every PNG yet must survive, because only PNG files count against the
    // cap.
    QVERIFY(writeFile(dir.filePath(QStringLiteral("notes.txt")), "x", -10));
    Utility::saveImageToFolder(cv::Mat(4, 4, CV_8UC1, cv::Scalar(9)), dir.path(), QStringLiteral("new"), 5);
    QStringList pngs = QDir(dir.path()).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    // With a cap of 5, the new file and the four newest old ones, old3 to old6, remain; old0 to
    // old2 are deleted.
    QCOMPARE(pngs, (QStringList {QStringLiteral("new.png"), QStringLiteral("old3.png"), QStringLiteral("old4.png"),
                                 QStringLiteral("old5.png"), QStringLiteral("old6.png")}));
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("notes.txt"))));
    QCOMPARE(cv::imread(dir.filePath(QStringLiteral("new.png")).toStdString(), cv::IMREAD_UNCHANGED).at<uchar>(0, 0),
             uchar(9));
}

void TestUtility::fileNameWithoutDotGetsPng()
{
    QTemporaryDir dir;
    // "a.bmp" already has a dot, so it is used as given and no .png is appended.
    Utility::saveImageToFolder(cv::Mat(4, 4, CV_8UC1, cv::Scalar(9)), dir.path(), QStringLiteral("a.bmp"), 5);
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("a.bmp"))));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("a.bmp.png"))));
}

void TestUtility::ipmFilesInNameOrder()
{
    KT7Test::CameraBench bench;
    QVERIFY(bench.isValid());
    const QString folder = bench.settings().settingsDevice()->folderMethod();
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeFile(QDir(folder).filePath(QStringLiteral("b.ipm")), ipm(QStringLiteral("B")), 1));
    QVERIFY(writeFile(QDir(folder).filePath(QStringLiteral("a.ipm")), ipm(QStringLiteral("A")), 2));
    QVERIFY(writeFile(QDir(folder).filePath(QStringLiteral("c.txt")), "x"));
    // Neither the folder named d.ipm nor c.txt may be listed.
    QVERIFY(QDir(folder).mkdir(QStringLiteral("d.ipm")));
    QStringList names;
    for (const QFileInfo& info : Utility::getIpmFileInfos())
        names << info.fileName();
    // a.ipm comes first although it is newer than b.ipm, so the order is by name, not by time.
    QCOMPARE(names, (QStringList {QStringLiteral("a.ipm"), QStringLiteral("b.ipm")}));
}

void TestUtility::ipmId_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("id");
    QTest::newRow("envelope") << ipm(QStringLiteral("Method-7")) << true << QStringLiteral("Method-7");
    QByteArray wrongSum = ipm(QStringLiteral("Method-7"));
    QJsonObject object = QJsonDocument::fromJson(wrongSum).object();
    // Adding 1 to the stored checksum makes it disagree with the content.
    object[QStringLiteral("C")] = object[QStringLiteral("C")].toDouble() + 1;
    QTest::newRow("checksum mismatch") << QJsonDocument(object).toJson() << false << QStringLiteral("kept");
    QTest::newRow("not JSON") << QByteArray("{\"SJC\":") << false << QStringLiteral("kept");
}

void TestUtility::ipmId()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, found);
    QFETCH(QString, id);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("m.ipm"));
    QVERIFY(writeFile(path, content));
    // A failed read leaves result untouched, so it still holds "kept".
    QString result = QStringLiteral("kept");
    QCOMPARE(Utility::getIpmID(path, result), found);
    QCOMPARE(result, id);
    QVERIFY(!Utility::getIpmID(dir.filePath(QStringLiteral("missing.ipm")), result));
}

QTEST_GUILESS_MAIN(TestUtility)
#include "tst_utility.moc"
