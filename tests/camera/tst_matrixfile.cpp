/*
 * Tests MatrixFile's binary format: a header of three little-endian 32-bit ints for rows, columns
 * and OpenCV type, followed by the raw element bytes. The tests cover round trips, non-continuous
 * regions, empty matrices, and malformed files that must be refused without touching the target
 * matrix. They also cover a failed write that must keep the old file, and saveData, which writes
 * elements without a header. The anonymous helpers build header and float bytes and read or write
 * whole files. init gives each test its own temporary folder. A final test checks the flat-field
 * file names from FlatfieldFiles.
 */
#include <QtTest>

#include <QtEndian>

#include "camera/flatfieldfiles.h"
#include "camera/matrixfile.h"
#include "tests/support/refusedwrites.h"

using namespace KT7ImgProcWorkflow;

namespace {

QByteArray ints(std::initializer_list<qint32> values)
{
    QByteArray bytes;
    for (qint32 value : values) {
        // The header ints are stored little-endian whatever the host order is.
        const qint32 stored = qToLittleEndian(value);
        bytes.append(reinterpret_cast<const char*>(&stored), sizeof(stored));
    }
    return bytes;
}

QByteArray floats(int count, float value)
{
    QByteArray bytes;
    // The floats are appended in host byte order, the same way the matrix data bytes are compared
    // in floatMatrixRoundTrip.
    for (int i = 0; i < count; ++i)
        bytes.append(reinterpret_cast<const char*>(&value), sizeof(value));
    return bytes;
}

bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    // Success requires every byte to be written, not just the file to open.
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file reads as an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestMatrixFile : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void floatMatrixRoundTrip();
    void regionIsStoredWhole();
    void emptyMatrix();
    void refusedFiles_data();
    void refusedFiles();
    void refusedWriteKeepsOldFile();
    void dataOnly();
    void flatfieldFileNames();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

void TestMatrixFile::init()
{
    // A new temporary folder per test means m.mat never carries over, and replacing the pointer
    // deletes the previous folder.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_path = m_dir->filePath(QStringLiteral("m.mat"));
}

void TestMatrixFile::floatMatrixRoundTrip()
{
    const cv::Mat matrix = (cv::Mat_<float>(2, 3) << 1.5f, -2.0f, 0.25f, 3.0f, 1e-6f, 1e6f);
    QVERIFY(MatrixFile::saveWithMetadata(m_path, matrix));
    const QByteArray bytes = readFile(m_path);
    // The file holds 12 header bytes plus 2 * 3 floats * 4 bytes = 24 data bytes.
    QCOMPARE(bytes.size(), 12 + 24);
    // Type 5 is CV_32FC1 in OpenCV's numbering.
    QCOMPARE(bytes.left(12), ints({2, 3, 5}));
    QCOMPARE(bytes.mid(12), QByteArray(reinterpret_cast<const char*>(matrix.data), 24));

    cv::Mat loaded;
    QVERIFY(MatrixFile::loadWithMetadata(m_path, loaded));
    QCOMPARE(loaded.type(), CV_32FC1);
    QCOMPARE(loaded.size(), matrix.size());
    // A zero infinity norm means every element loaded back unchanged.
    QCOMPARE(cv::norm(loaded, matrix, cv::NORM_INF), 0.0);
}

void TestMatrixFile::regionIsStoredWhole()
{
    cv::Mat large(4, 5, CV_32FC1);
    cv::randu(large, 0.0f, 2.0f);
    // Rect(1, 1, 3, 2) cuts 2 rows of 3 columns from rows that are 5 floats wide, so the data has
    // gaps that the save must skip.
    const cv::Mat region = large(cv::Rect(1, 1, 3, 2));
    QVERIFY(!region.isContinuous());
    QVERIFY(MatrixFile::saveWithMetadata(m_path, region));
    cv::Mat loaded;
    QVERIFY(MatrixFile::loadWithMetadata(m_path, loaded));
    QCOMPARE(cv::norm(loaded, region, cv::NORM_INF), 0.0);
}

void TestMatrixFile::emptyMatrix()
{
    QVERIFY(MatrixFile::saveWithMetadata(m_path, cv::Mat()));
    // An empty matrix is saved as a single zero int, with no columns or type.
    QCOMPARE(readFile(m_path), ints({0}));
    cv::Mat kept(1, 1, CV_32FC1, cv::Scalar(7.0f));
    // Loading that file is refused, and the existing matrix keeps its value 7.
    QVERIFY(!MatrixFile::loadWithMetadata(m_path, kept));
    QCOMPARE(kept.at<float>(0, 0), 7.0f);
}

void TestMatrixFile::refusedFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    // The valid reference is 36 bytes: header 2, 3, 5 and six floats. Each row below breaks one
    // part of it.
    const QByteArray whole = ints({2, 3, 5}) + floats(6, 1.0f);
    QTest::newRow("truncated") << whole.left(whole.size() - 1);
    QTest::newRow("trailing byte") << whole + QByteArray(1, '\0');
    QTest::newRow("header only") << ints({2, 3, 5});
    QTest::newRow("short header") << ints({2, 3});
    // The dimensions promise far more than the 24 data bytes that follow.
    QTest::newRow("oversized header") << ints({0x7fffffff, 0x7fffffff, 5}) + floats(6, 1.0f);
    // Type 0 (CV_8UC1) with six matching bytes is still refused, as is type 6 (CV_64FC1) with 48
    // bytes.
    QTest::newRow("8-bit type") << ints({2, 3, 0}) + QByteArray(6, '\1');
    QTest::newRow("double type") << ints({2, 3, 6}) + floats(12, 1.0f);
    QTest::newRow("negative rows") << ints({-2, 3, 5}) + floats(6, 1.0f);
    QTest::newRow("no columns") << ints({2, 0, 5});
    QTest::newRow("empty file") << QByteArray();
}

void TestMatrixFile::refusedFiles()
{
    QFETCH(QByteArray, content);
    QVERIFY(writeFile(m_path, content));
    cv::Mat kept(1, 1, CV_32FC1, cv::Scalar(7.0f));
    QVERIFY(!MatrixFile::loadWithMetadata(m_path, kept));
    QCOMPARE(kept.size(), cv::Size(1, 1));
    QCOMPARE(kept.at<float>(0, 0), 7.0f);
    // A missing file is refused as well.
    QVERIFY(!MatrixFile::loadWithMetadata(m_dir->filePath(QStringLiteral("missing.mat")), kept));
}

void TestMatrixFile::refusedWriteKeepsOldFile()
{
    const cv::Mat old(2, 2, CV_32FC1, cv::Scalar(1.0f));
    QVERIFY(MatrixFile::saveWithMetadata(m_path, old));
    const QByteArray before = readFile(m_path);
    {
        // The save below fails while this object lives.
        const KT7Test::RefusedWrites refused;
        QVERIFY(refused.isValid());
        QVERIFY(!MatrixFile::saveWithMetadata(m_path, cv::Mat(3, 3, CV_32FC1, cv::Scalar(2.0f))));
    }
    // The earlier file survives byte for byte after the failed save.
    QCOMPARE(readFile(m_path), before);
    QVERIFY(!MatrixFile::saveWithMetadata(m_dir->filePath(QStringLiteral("no/such/folder/m.mat")), old));
}

void TestMatrixFile::dataOnly()
{
    // saveData writes only the 16 element bytes, with no header.
    QVERIFY(MatrixFile::saveData(m_path, cv::Mat(2, 2, CV_32FC1, cv::Scalar(1.0f))));
    QCOMPARE(readFile(m_path), floats(4, 1.0f));
    QVERIFY(MatrixFile::saveData(m_path, cv::Mat()));
    // For an empty matrix, saveData also writes the single zero int.
    QCOMPARE(readFile(m_path), ints({0}));
}

void TestMatrixFile::flatfieldFileNames()
{
    QCOMPARE(FlatfieldFiles::genericFileName(QStringLiteral("Red")),
             QStringLiteral("Red_GenericFlatfieldCorrectedMatrix.mat"));
    // The prefix is placed before the colour as given; "%2x" shows that no format substitution
    // takes place.
    QCOMPARE(FlatfieldFiles::cassetteFileName(QStringLiteral("Blue"), QStringLiteral("%2x")),
             QStringLiteral("%2xBlue_CassetteFlatfieldCorrectedMatrix.mat"));
    // Without settings there is no calibration folder to name.
    QVERIFY(FlatfieldFiles::genericFilePath(QStringLiteral("Red")).isEmpty());
}

QTEST_GUILESS_MAIN(TestMatrixFile)
#include "tst_matrixfile.moc"
