/*
 * Tests the GetRoiContrast command against a small captured frame of known gray patches. Each test
 * starts from a fresh fixture that has captured that frame. It sends lists of identifiable regions
 * and checks each region's population variance, coefficient of variation and PNG of the cut
 * region, as well as the errors for bad regions and bad requests. Results are kept both in the
 * pipeline, read through idImages, and in the command object itself. The last test checks that a
 * command's reply comes from its own run even after another command has run on the same pipeline.
 */
#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>

#include "imageprocessingworkflow/commands/getroicontrastcommand.h"
#include "imageprocessingworkflow/framework/pipelinecontext.h"
#include "tests/support/simcamera/chainfixture.h"
#include "tests/imageprocessingworkflow/commands/replyjson.h"
#include "tests/support/programlogcapture.h"
#include "tests/support/workflow/commandexchange.h"

using namespace KT7ImgProcWorkflow;
using namespace KT7Test;

namespace {

// Coordinates are doubles so that fractional regions can be sent.
QJsonObject roi(double x, double y, double width, double height, const QString& id)
{
    return QJsonObject{{"X", x}, {"Y", y}, {"W", width}, {"H", height}, {"ID", id}};
}

// Wraps the list in a version 1.0.0 request and sends it through the command exchange.
CommandAnswer contrast(const QJsonArray& rois)
{
    return exchange(GetRoiContrast, {{"V", "1.0.0"}, {"IdentifiableROIs", rois}});
}

// Columns 0-9 gray 77, 10-19 black, 20-29 half 100 and half 200, row by row.
cv::Mat patches()
{
    // Everything outside the three 10 x 10 patches stays 60: rows 10-19 and columns 30-39; the
    // third patch is 100 in rows 0-4 and 200 in rows 5-9.
    cv::Mat frame(20, 40, CV_8UC1, cv::Scalar(60));
    frame(cv::Rect(0, 0, 10, 10)).setTo(77);
    frame(cv::Rect(10, 0, 10, 10)).setTo(0);
    frame(cv::Rect(20, 0, 10, 5)).setTo(100);
    frame(cv::Rect(20, 5, 10, 5)).setTo(200);
    return frame;
}

} // namespace

class TestGetRoiContrastCommand : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void measuresEachRegion_data();
    void measuresEachRegion();
    void resultsInRequestOrderWithTheFloatsAsSent();
    void regionOutsideKeepsTheEarlierResults();
    void refusesBadRequests_data();
    void refusesBadRequests();
    void eachCommandRepliesWithItsOwnResults();

private:
    std::unique_ptr<ChainFixture> m_fixture;
};

void TestGetRoiContrastCommand::init()
{
    m_fixture = std::make_unique<ChainFixture>();
    QVERIFY(m_fixture->isValid());
    // Every test in this class works on the same captured patches frame.
    QVERIFY(m_fixture->replay({patches()}));
    QVERIFY(CaptureImageCommand().execute(studioPipeline()));
    QCOMPARE(CaptureImageCommand::capturedImage(studioPipeline()).size(), cv::Size(40, 20));
}

void TestGetRoiContrastCommand::cleanup()
{
    m_fixture.reset();
}

void TestGetRoiContrastCommand::measuresEachRegion_data()
{
    QTest::addColumn<QJsonObject>("region");
    QTest::addColumn<double>("variance");
    QTest::addColumn<QJsonValue>("coefficient");
    QTest::newRow("uniform gray 77") << roi(0, 0, 10, 10, "u") << 0.0 << QJsonValue(0.0);
    // Mean 0 leaves the coefficient undefined, so a JSON null is expected instead of a number.
    QTest::newRow("all zero") << roi(10, 0, 10, 10, "z") << 0.0 << QJsonValue(QJsonValue::Null);
    // Population statistics: mean 150, every pixel 50 away.
    QTest::newRow("two levels") << roi(20, 0, 10, 10, "t") << 2500.0 << QJsonValue(50.0 / 150.0);
    // 10 pixels of 77 over 20 of 60: mean 65.67, variance (1/3)(2/3) 17^2.
    const double unequal = (1.0 / 3.0) * (2.0 / 3.0) * 17 * 17;
    // Columns 5-9, rows 8-13: rows 8-9 lie in the 77 patch (10 px), rows 10-13 in the 60
    // background (20 px); the coefficient is about 8.01 / 65.67.
    QTest::newRow("two levels, unequal") << roi(5, 8, 5, 6, "m") << unequal
                                         << QJsonValue(std::sqrt(unequal) / ((10 * 77 + 20 * 60) / 30.0));
}

void TestGetRoiContrastCommand::measuresEachRegion()
{
    QFETCH(QJsonObject, region);
    QFETCH(double, variance);
    QFETCH(QJsonValue, coefficient);
    const CommandAnswer answer = contrast({region});
    QCOMPARE(answer.type, 0);
    QCOMPARE(answer.tag, int(GetRoiContrast));
    QCOMPARE(answer.reply.value("V"), QJsonValue(1));
    const QJsonArray results = answer.reply.value("IdentifiableContrastRois").toArray();
    QCOMPARE(results.size(), 1);
    const QJsonObject result = results.first().toObject();
    // The -1 default makes a missing Variance key fail instead of reading as 0.
    QVERIFY(qAbs(result.value("Variance").toDouble(-1) - variance) < 1e-9);
    if (coefficient.isNull())
        QVERIFY(result.value("CoefficientOfVariation").isNull());
    else
        QVERIFY(qAbs(result.value("CoefficientOfVariation").toDouble(-1) - coefficient.toDouble()) < 1e-12);

    // The image is the region itself.
    const cv::Mat image = decodedPng(result.value("PngImageBase64"));
    // toInt suffices because every row here uses whole-number regions.
    const cv::Rect rect(region.value("X").toInt(), region.value("Y").toInt(), region.value("W").toInt(),
                        region.value("H").toInt());
    QCOMPARE(image.size(), rect.size());
    // An infinity norm of 0 means pixel-identical to the same cut of the source frame.
    QCOMPARE(cv::norm(image, patches()(rect), cv::NORM_INF), 0.0);
}

void TestGetRoiContrastCommand::resultsInRequestOrderWithTheFloatsAsSent()
{
    // Listed with the right-hand patch first, so matching results by position proves request
    // order; -0.4 and 0.1 are not exact in float.
    const QJsonArray rois{roi(20.25, 0, 10, 10, "second patch"), roi(-0.4, 0.1, 9.6, 10.4, "first patch")};
    const CommandAnswer answer = contrast(rois);
    QCOMPARE(answer.type, 0);
    const QJsonArray results = answer.reply.value("IdentifiableContrastRois").toArray();
    QCOMPARE(results.size(), 2);
    for (int i = 0; i < 2; ++i) {
        QJsonObject sent = rois.at(i).toObject();
        for (const char* key : {"X", "Y", "W", "H"})
            sent.insert(key, double(float(sent.value(key).toDouble())));
        QCOMPARE(results.at(i).toObject().value("IdentifiableROI").toObject(), sent);
    }
    // 20.25 lands on column 20, giving the 100/200 patch and its variance of 2500.
    QCOMPARE(results.at(0).toObject().value("Variance").toDouble(), 2500.0);
    // X -0.4 is tested as 0 and cut from 0: the uniform patch.
    QCOMPARE(results.at(1).toObject().value("Variance").toDouble(), 0.0);
}

void TestGetRoiContrastCommand::regionOutsideKeepsTheEarlierResults()
{
    ProgramLogCapture log;
    // Columns 35 + 6 = 41 pass the 40-column width; the region after it is never processed.
    const CommandAnswer answer = contrast({roi(0, 0, 10, 10, "in"), roi(35, 0, 6, 10, "out"), roi(0, 0, 1, 1, "later")});
    QCOMPARE(answer.type, 21);
    QCOMPARE(answer.errorCode(), int(RoiOutsideImage));
    // The error answer carries an empty ErrorMessage; the details go to the error log only.
    QCOMPARE(answer.reply.value("ErrorMessage"), QJsonValue(QString()));
    QVERIFY(log.errors().contains("GetRoiContrastCommand: Invalid ROI: X1: 35, Y1: 0, width: 6, height: 10"));
    // Only the region before the bad one is stored in the pipeline.
    QCOMPARE(GetRoiContrastCommand::idImages(studioPipeline()).size(), size_t(1));
    QCOMPARE(GetRoiContrastCommand::idImages(studioPipeline()).front().roi().id(), QStringLiteral("in"));

    // The next execution starts afresh.
    QCOMPARE(contrast({roi(20, 0, 10, 10, "t")}).type, 0);
    QCOMPARE(GetRoiContrastCommand::idImages(studioPipeline()).size(), size_t(1));
    QCOMPARE(GetRoiContrastCommand::idImages(studioPipeline()).front().variance(), 2500.0);
}

void TestGetRoiContrastCommand::refusesBadRequests_data()
{
    QTest::addColumn<QJsonArray>("rois");
    QTest::addColumn<QString>("logLine");
    // Each row breaks one field, or the list itself, to check which parse error is logged.
    QJsonObject withoutX = roi(0, 0, 1, 1, "a");
    withoutX.remove("X");
    QJsonObject withoutH = roi(0, 0, 1, 1, "b");
    withoutH.remove("H");
    QJsonObject textWidth = roi(0, 0, 1, 1, "c");
    textWidth.insert("W", "wide");
    QTest::newRow("first without X") << QJsonArray{withoutX} << "GetRoiContrastCommand: Could not parse X property!";
    QTest::newRow("second without H") << QJsonArray{roi(0, 0, 1, 1, "a"), withoutH}
                                      << "GetRoiContrastCommand: Could not parse Height property!";
    QTest::newRow("width not a number") << QJsonArray{textWidth} << "GetRoiContrastCommand: Could not parse Width property!";
    // A non-object element is reported as a missing X, the first field read.
    QTest::newRow("element not an object") << QJsonArray{5} << "GetRoiContrastCommand: Could not parse X property!";
    // An empty list is refused with its own message.
    QTest::newRow("empty") << QJsonArray() << "GetRoiContrastCommand: Property IdentifiableROIs is empty!";
}

void TestGetRoiContrastCommand::refusesBadRequests()
{
    QFETCH(QJsonArray, rois);
    QFETCH(QString, logLine);
    ProgramLogCapture log;
    // The log may hold several lines, so the check only asks that the expected one is among them.
    QVERIFY(contrast(rois).refused());
    QVERIFY2(log.errors().contains(logLine), qPrintable(log.errors().join('\n')));
}

// Two handlers (two studio connections, or the worker) each build their
// reply after the camera lock is gone: one's run must not change the other's.
void TestGetRoiContrastCommand::eachCommandRepliesWithItsOwnResults()
{
    // Both commands are parsed before either runs; second's run replaces the pipeline's results
    // after first has run.
    GetRoiContrastCommand first;
    QVERIFY(first.fromJson(QJsonObject{{"V", "1.0.0"}, {"IdentifiableROIs", QJsonArray{roi(20, 0, 10, 10, "first")}}}));
    GetRoiContrastCommand second;
    QVERIFY(second.fromJson(QJsonObject{{"V", "1.0.0"},
                                        {"IdentifiableROIs", QJsonArray{roi(0, 0, 10, 10, "a"), roi(10, 0, 10, 10, "b")}}}));
    QVERIFY(first.execute(studioPipeline()));
    QVERIFY(second.execute(studioPipeline()));

    // first's reply is built after second ran, yet still lists only its own single region.
    const TcpReply reply = first.getTcpReply();
    const CommandAnswer answer = commandAnswer(reply.type, QByteArray(reply.data, reply.size));
    const QJsonArray results = answer.reply.value("IdentifiableContrastRois").toArray();
    QCOMPARE(results.size(), 1);
    QCOMPARE(results.at(0).toObject().value("IdentifiableROI").toObject().value("ID").toString(), QStringLiteral("first"));
    QCOMPARE(results.at(0).toObject().value("Variance").toDouble(), 2500.0);
    // The pipeline holds the latest run's.
    QCOMPARE(GetRoiContrastCommand::idImages(studioPipeline()).size(), size_t(2));
}

QTEST_GUILESS_MAIN(TestGetRoiContrastCommand)
#include "tst_getroicontrastcommand.moc"
