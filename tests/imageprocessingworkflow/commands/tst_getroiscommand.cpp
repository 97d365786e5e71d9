/*
 * Tests the GetRois command, which cuts identifiable regions out of the captured image and returns
 * each as a Base64 PNG with its region echoed back. The frame encodes position in its pixel
 * values, so a cut taken from the wrong place shows up as different bytes. Each test captures that
 * frame through a fresh fixture. The cases cover rounding of fractional coordinates, regions at or
 * past the edges, stopping at the first bad region, having no captured image and malformed
 * requests. One case checks that the reply with images spliced in matches byte for byte the reply
 * built through the JSON documents.
 */
#include <QtTest>

#include <limits>

#include <QJsonArray>
#include <QJsonDocument>

#include "imageprocessingworkflow/commands/getroiscommand.h"
#include "imageprocessingworkflow/framework/pipelinecontext.h"
#include "imageprocessingworkflow/framework/replyimages.h"
#include "tests/support/simcamera/chainfixture.h"
#include "tests/imageprocessingworkflow/commands/replyjson.h"
#include "tests/support/programlogcapture.h"
#include "tests/support/workflow/commandexchange.h"

// Lets the expected cuts travel in a QTest data column.
Q_DECLARE_METATYPE(cv::Rect)

using namespace KT7ImgProcWorkflow;
using namespace KT7Test;

namespace {

QJsonObject roi(double x, double y, double width, double height, const QString& id)
{
    return QJsonObject{{"X", x}, {"Y", y}, {"W", width}, {"H", height}, {"ID", id}};
}

CommandAnswer getRois(const QJsonArray& rois)
{
    return exchange(GetRois, {{"V", "1.0.0"}, {"IdentifiableROIs", rois}});
}

// Size and type are compared first; the && stops before cv::norm, which needs matching sizes and
// types.
bool same(const cv::Mat& left, const cv::Mat& right)
{
    return left.size() == right.size() && left.type() == right.type() && cv::norm(left, right, cv::NORM_INF) == 0.0;
}

} // namespace

class TestGetRoisCommand : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void cutsRegionsInRequestOrder_data();
    void cutsRegionsInRequestOrder();
    void repliesWithImagesSplicedInAreTheSameBytes();
    void refusesRegionsOutsideTheImage_data();
    void refusesRegionsOutsideTheImage();
    void withoutCapturedImageEveryRegionIsOutside();
    void refusesBadRequests_data();
    void refusesBadRequests();

private:
    std::unique_ptr<ChainFixture> m_fixture;
    cv::Mat m_frame;
};

void TestGetRoisCommand::initTestCase()
{
    // Every pixel tells where it is.
    m_frame.create(48, 64, CV_8UC1);
    for (int row = 0; row < m_frame.rows; ++row)
        for (int col = 0; col < m_frame.cols; ++col)
            m_frame.at<uchar>(row, col) = static_cast<uchar>(row * 5 + col);
}

void TestGetRoisCommand::init()
{
    m_fixture = std::make_unique<ChainFixture>();
    QVERIFY(m_fixture->isValid());
    QVERIFY(m_fixture->replay({m_frame}));
    QVERIFY(CaptureImageCommand().execute(studioPipeline()));
    // The captured image must equal the frame pixel for pixel, or every cut comparison below is
    // meaningless.
    QVERIFY(same(CaptureImageCommand::capturedImage(studioPipeline()), m_frame));
}

void TestGetRoisCommand::cleanup()
{
    m_fixture.reset();
}

void TestGetRoisCommand::cutsRegionsInRequestOrder_data()
{
    QTest::addColumn<QJsonArray>("rois");
    QTest::addColumn<QList<cv::Rect>>("cuts");
    // 10.4 is cut from column 10; the second region shows results follow request order.
    QTest::newRow("two regions") << QJsonArray{roi(10.4, 5, 8, 4, "a"), roi(0, 1, 3, 2, "b")}
                                 << QList<cv::Rect>{{10, 5, 8, 4}, {0, 1, 3, 2}};
    // Tested as 3 + 61 = 64 columns, cut from column 2 (halves to even).
    QTest::newRow("X 2.5") << QJsonArray{roi(2.5, 0, 61, 1, "half")} << QList<cv::Rect>{{2, 0, 61, 1}};
    // 0 + 64 reaches exactly the right edge and is accepted.
    QTest::newRow("right edge at the width") << QJsonArray{roi(0, 0, 64, 48, "whole")}
                                             << QList<cv::Rect>{{0, 0, 64, 48}};
    // -0.4 is taken as column 0 and accepted.
    QTest::newRow("X -0.4 as 0") << QJsonArray{roi(-0.4, 47, 5, 1, "edge")} << QList<cv::Rect>{{0, 47, 5, 1}};
    // Duplicate regions, with duplicate IDs, are each cut and returned.
    QTest::newRow("same region twice") << QJsonArray{roi(1, 1, 2, 2, "x"), roi(1, 1, 2, 2, "x")}
                                       << QList<cv::Rect>{{1, 1, 2, 2}, {1, 1, 2, 2}};
}

void TestGetRoisCommand::cutsRegionsInRequestOrder()
{
    QFETCH(QJsonArray, rois);
    QFETCH(QList<cv::Rect>, cuts);
    const CommandAnswer answer = getRois(rois);
    QCOMPARE(answer.type, 0);
    QCOMPARE(answer.tag, int(GetRois));
    QCOMPARE(answer.reply.value("V"), QJsonValue(1));
    QCOMPARE(answer.reply.value("Success"), QJsonValue(true));
    QCOMPARE(answer.reply.value("ErrorMessage"), QJsonValue(QString()));
    const QJsonArray images = answer.reply.value("IdentifiableImages").toArray();
    QCOMPARE(images.size(), cuts.size());
    for (int i = 0; i < cuts.size(); ++i) {
        const QJsonObject image = images.at(i).toObject();
        // The row index is printed on failure to show which cut differed.
        QVERIFY2(same(decodedPng(image.value("PngImageBase64")), m_frame(cuts.at(i))), qPrintable(QString::number(i)));
        // The region as sent, floats widened, not rounded.
        QJsonObject sent = rois.at(i).toObject();
        for (const char* key : {"X", "Y", "W", "H"})
            sent.insert(key, double(float(sent.value(key).toDouble())));
        // Compared after narrowing to float, as the echoed region carries the float values.
        QCOMPARE(image.value("IdentifiableROI").toObject(), sent);
    }
}

// The handler writes each PNG's Base64 once, into the finished reply text;
// the bytes are those of the reply built through the documents. An id that
// looks like a stand-in of another reply stays as sent.
void TestGetRoisCommand::repliesWithImagesSplicedInAreTheSameBytes()
{
    // The ReplyImages in this block is destroyed before the command runs; only its returned text
    // is kept, to be used as an ID.
    QString otherStandIn;
    {
        ReplyImages other;
        otherStandIn = other.add({1, 2, 3});
    }
    GetRoisCommand command;
    QVERIFY(command.fromJson(QJsonObject{{"V", "1.0.0"},
                                         {"IdentifiableROIs", QJsonArray{roi(10, 5, 8, 4, "b"), roi(0, 0, 64, 48, otherStandIn),
                                                                         roi(1, 1, 1, 1, "a")}}}));
    QVERIFY(command.execute(studioPipeline()));
    // The first reply is taken with no ReplyImages in existence.
    const TcpReply plain = command.getTcpReply();
    const QByteArray throughDocuments(plain.data, plain.size);
    const ReplyImages images;
    // The second reply is taken while a ReplyImages exists and must match the first byte for byte.
    const TcpReply spliced = command.getTcpReply();
    QCOMPARE(QByteArray(spliced.data, spliced.size), throughDocuments);
    // The borrowed text must appear unchanged in the reply, not be replaced.
    QVERIFY(throughDocuments.contains(otherStandIn.toLatin1()));
}

void TestGetRoisCommand::refusesRegionsOutsideTheImage_data()
{
    QTest::addColumn<QJsonArray>("rois");
    QTest::addColumn<QString>("message");
    const QString invalid = QStringLiteral("GetRoisCommand: Invalid ROI: X1: %1, Y1: %2, width: %3, height: %4");
    // 1 + 64 = 65 columns, one past the 64-column frame.
    QTest::newRow("one column too wide") << QJsonArray{roi(1, 0, 64, 48, "a")} << invalid.arg(1).arg(0).arg(64).arg(48);
    // 2.5 is tested as 3 and 61.5 as 62, so 3 + 62 = 65 exceeds 64; the message shows the tested
    // values.
    QTest::newRow("X 2.5 tested as 3") << QJsonArray{roi(2.5, 0, 61.5, 1, "a")} << invalid.arg(3).arg(0).arg(62).arg(1);
    // -0.5 is tested as -1, which is left of the frame.
    QTest::newRow("X -0.5") << QJsonArray{roi(-0.5, 0, 4, 4, "a")} << invalid.arg(-1).arg(0).arg(4).arg(4);
    // Rows 40 + 9 = 49 pass the 48-row height; the third region is also outside, but only the
    // first is reported.
    QTest::newRow("first of three outside")
        << QJsonArray{roi(0, 40, 4, 9, "a"), roi(0, 0, 4, 4, "b"), roi(70, 0, 4, 4, "c")}
        << invalid.arg(0).arg(40).arg(4).arg(9);
    QTest::newRow("second outside") << QJsonArray{roi(0, 0, 4, 4, "a"), roi(0, 0, -3, 4, "b")}
                                    << invalid.arg(0).arg(0).arg(-3).arg(4);
    // 0.4 is tested as width 0.
    QTest::newRow("width below 1") << QJsonArray{roi(5, 5, 0.4, 4, "a")} << invalid.arg(5).arg(5).arg(0).arg(4);
    // Tested as width 1, but nothing is left to cut at halves to even.
    QTest::newRow("width 0.5") << QJsonArray{roi(5, 5, 0.5, 4, "a")} << invalid.arg(5).arg(5).arg(1).arg(4);
    // 3e38 is beyond int, and the message shows it as the largest int.
    QTest::newRow("huge") << QJsonArray{roi(3e38, 0, 3e38, 4, "a")}
                          << invalid.arg(std::numeric_limits<int>::max()).arg(0).arg(std::numeric_limits<int>::max()).arg(4);
}

void TestGetRoisCommand::refusesRegionsOutsideTheImage()
{
    QFETCH(QJsonArray, rois);
    QFETCH(QString, message);
    ProgramLogCapture log;
    const CommandAnswer answer = getRois(rois);
    QCOMPARE(answer.type, 21);
    QCOMPARE(answer.errorCode(), int(InvalidRoi));
    QCOMPARE(answer.reply.value("ErrorMessage").toString(), message);
    // Stops at the first: one line of its own.
    QCOMPARE(log.errors().filter("Invalid ROI"), QStringList{message});
}

void TestGetRoisCommand::withoutCapturedImageEveryRegionIsOutside()
{
    // Clearing the pipeline drops the captured image, so even a 1 x 1 region at the origin is
    // refused as InvalidRoi.
    studioPipeline().clear();
    QVERIFY(CaptureImageCommand::capturedImage(studioPipeline()).empty());
    ProgramLogCapture log;
    QCOMPARE(getRois({roi(0, 0, 1, 1, "a")}).errorCode(), int(InvalidRoi));
}

void TestGetRoisCommand::refusesBadRequests_data()
{
    QTest::addColumn<QJsonObject>("request");
    QTest::addColumn<QString>("logLine");
    QTest::newRow("empty list") << QJsonObject{{"V", "1.0.0"}, {"IdentifiableROIs", QJsonArray()}}
                                << "GetRoisCommand: Property IdentifiableROIs is empty!";
    QTest::newRow("no list") << QJsonObject{{"V", "1.0.0"}}
                             << "GetRoisCommand: Could not find property IdentifiableROIs!";
    // An object in place of the list is reported like an empty list.
    QTest::newRow("list an object") << QJsonObject{{"V", "1.0.0"}, {"IdentifiableROIs", roi(0, 0, 1, 1, "a")}}
                                    << "GetRoisCommand: Property IdentifiableROIs is empty!";
    QJsonObject withoutId = roi(0, 0, 1, 1, "b");
    withoutId.remove("ID");
    QTest::newRow("second without ID")
        << QJsonObject{{"V", "1.0.0"}, {"IdentifiableROIs", QJsonArray{roi(0, 0, 1, 1, "a"), withoutId}}}
        << "GetRoisCommand: Could not parse ID property!";
    // The version is checked by the shared command base, and its log line is expected.
    QTest::newRow("wrong version") << QJsonObject{{"V", "2.0.0"}, {"IdentifiableROIs", QJsonArray{roi(0, 0, 1, 1, "a")}}}
                                   << "AbstractCommand: Command versions are incompatible!";
}

void TestGetRoisCommand::refusesBadRequests()
{
    QFETCH(QJsonObject, request);
    QFETCH(QString, logLine);
    // The captured log is the only place where the cause of a refusal is reported.
    ProgramLogCapture log;
    QVERIFY(exchange(GetRois, request).refused());
    QVERIFY2(log.errors().contains(logLine), qPrintable(log.errors().join('\n')));
}

QTEST_GUILESS_MAIN(TestGetRoisCommand)
#include "tst_getroiscommand.moc"
