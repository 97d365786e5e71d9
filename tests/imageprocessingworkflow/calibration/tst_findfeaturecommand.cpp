/*
 * Tests command 16 (a circle search in a rectangle) against one image, captured by command 32 in
 * initTestCase and kept in studioPipeline for the whole test case. Because that stored image is
 * shared, noImageNamesTheRectangle clears the pipeline and then captures again so that later slots
 * still find it. cleanupTestCase clears the pipeline before it destroys the bench. The rejection
 * tests cover rectangles that are empty, hold no circle or fall outside the image, and requests
 * with a wrong version, a missing key or a wrongly typed key.
 */
#include <QtTest>

#include <QJsonDocument>

#include "imageprocessingworkflow/calibration/findfeaturecommand.h"
#include "imageprocessingworkflow/framework/pipelinecontext.h"
#include "tests/support/simcamera/instrumentbench.h"
#include "tests/support/workflow/commandexchange.h"

using namespace KT7ImgProcWorkflow;
using namespace KT7Test;

namespace {

QJsonObject json(const char* text)
{
    // A parse error gives a null document, whose object() is empty, so malformed text turns into
    // an empty request rather than a crash.
    return QJsonDocument::fromJson(text).object();
}

QJsonObject searchRequest(int x, int y, int width, int height)
{
    return QJsonObject{{"V", "1.0.0"}, {"FeaturePosX", x}, {"FeaturePosY", y}, {"FeatureWidth", width},
                       {"FeatureHeight", height}};
}

void captureTheDisc()
{
    // A successful capture answers with tag 0. Any other tag means the shared image is missing,
    // and every search test after it would fail.
    const CommandAnswer capture = exchange(
        32, json(R"({"V":"1.0.0","IntegrationTimeMilliseconds":30,"ColorToLightingBrightness":[{"Item1":1,"Item2":30}]})"));
    QCOMPARE(capture.tag, 0);
}

} // namespace

class TestFindFeatureCommand : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void findsTheDiscInFullImagePixels();
    void refusesRectangles_data();
    void refusesRectangles();
    void noImageNamesTheRectangle();
    void refusesRequests_data();
    void refusesRequests();

private:
    std::unique_ptr<InstrumentBench> m_bench;
};

void TestFindFeatureCommand::initTestCase()
{
    // One bench serves all test functions, so the captured image and the sensor state carry over
    // from one slot to the next.
    m_bench = std::make_unique<InstrumentBench>();
    QVERIFY(m_bench->isValid());
    captureTheDisc();
}

void TestFindFeatureCommand::cleanupTestCase()
{
    // The pipeline is cleared while the bench that fed it still exists.
    studioPipeline().clear();
    m_bench.reset();
}

void TestFindFeatureCommand::findsTheDiscInFullImagePixels()
{
    // The disc at about (2158, 1760) with radius 65 spans x 2093 to 2223 and y 1695 to 1825, all
    // inside the 300×300 rectangle at (2000, 1600). The expected centre is in full-image pixels,
    // not the 158, 160 it would be relative to the rectangle.
    const CommandAnswer answer = exchange(16, searchRequest(2000, 1600, 300, 300));
    QCOMPARE(answer.tag, 16);
    QCOMPARE(answer.reply.value("V").toInt(), 1);
    QVERIFY2(qAbs(answer.reply.value("CenterPosX").toDouble() - 2158) <= 1.5, answer.payload.constData());
    QVERIFY2(qAbs(answer.reply.value("CenterPosY").toDouble() - 1760) <= 1.5, answer.payload.constData());
    QVERIFY2(qAbs(answer.reply.value("Radius").toDouble() - 65) <= 2, answer.payload.constData());
}

void TestFindFeatureCommand::refusesRectangles_data()
{
    QTest::addColumn<QJsonObject>("request");
    QTest::addColumn<QString>("message");

    // A zero width or height gives "No ROI defined!". An empty rectangle at (100, 100) gives no
    // message. Out-of-range rectangles must be named in the message: 2500 + 300 passes the
    // 2592-pixel width. For the huge size, x plus width lies past int range, so only the prefix of
    // the message is matched.
    QTest::newRow("width 0") << searchRequest(2000, 1600, 0, 300) << "No ROI defined!";
    QTest::newRow("height 0") << searchRequest(2000, 1600, 300, 0) << "No ROI defined!";
    QTest::newRow("no circle") << searchRequest(100, 100, 300, 300) << "";
    QTest::newRow("past the right edge") << searchRequest(2500, 1600, 300, 300) << "(2500, 1600, 300, 300)";
    QTest::newRow("left of the image") << searchRequest(-1, 1600, 300, 300) << "(-1, 1600, 300, 300)";
    QTest::newRow("negative width") << searchRequest(2000, 1600, -300, 300) << "(2000, 1600, -300, 300)";
    QTest::newRow("huge size") << searchRequest(2000, 1600, 2147483647, 2147483647) << "(2000, 1600, 2147483647";
}

void TestFindFeatureCommand::refusesRectangles()
{
    QFETCH(QJsonObject, request);
    QFETCH(QString, message);
    const CommandAnswer answer = exchange(16, request);
    QCOMPARE(answer.type, 21);
    QCOMPARE(answer.errorCode(), 3);
    const QString text = answer.reply.value("ErrorMessage").toString();
    // An empty expected message needs an exact match, because contains("") would accept any text.
    if (message.isEmpty())
        QCOMPARE(text, QString());
    else
        QVERIFY2(text.contains(message), qPrintable(text));
}

void TestFindFeatureCommand::noImageNamesTheRectangle()
{
    // Without a stored image the search still fails with error 3 and names the rectangle it was
    // asked for.
    studioPipeline().clear();
    const CommandAnswer answer = exchange(16, searchRequest(2000, 1600, 300, 300));
    QCOMPARE(answer.errorCode(), 3);
    QVERIFY(answer.reply.value("ErrorMessage").toString().contains("(2000, 1600, 300, 300)"));
    // Captures the disc again because the slots that follow rely on the shared image.
    captureTheDisc();
}

void TestFindFeatureCommand::refusesRequests_data()
{
    QTest::addColumn<QByteArray>("request");
    // The requests cover a wrong version, a missing height and a string where a number belongs.
    // Each must be refused while it is being read, before any search runs.
    QTest::newRow("wrong version") << QByteArray(R"({"V":"2.0.0","FeaturePosX":1,"FeaturePosY":1,"FeatureWidth":1,"FeatureHeight":1})");
    QTest::newRow("height missing") << QByteArray(R"({"V":"1.0.0","FeaturePosX":1,"FeaturePosY":1,"FeatureWidth":1})");
    QTest::newRow("x not a number") << QByteArray(R"({"V":"1.0.0","FeaturePosX":"left","FeaturePosY":1,"FeatureWidth":1,"FeatureHeight":1})");
}

void TestFindFeatureCommand::refusesRequests()
{
    QFETCH(QByteArray, request);
    QVERIFY(exchange(16, QJsonDocument::fromJson(request).object()).refused());
}

QTEST_GUILESS_MAIN(TestFindFeatureCommand)
#include "tst_findfeaturecommand.moc"
