/*
 * Tests a command that parses a list of identified rectangles (IdRois) and, on execution, cuts
 * each one from the cassette image already found in the studio pipeline, storing the results as
 * assay areas. Each cut is a view into the cassette, not a copy. The bounds check rounds
 * coordinates away from zero, while the cut rounds them to even. A failing rectangle logs its
 * rounded values and ends the run with code 7, keeping the areas cut before it. The cassette
 * content is built once; every test gets a fresh fixture and calls findCassette to make that
 * content the current cassette.
 */
#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>

#include "imageprocessingworkflow/framework/pipelinecontext.h"
#include "tests/support/simcamera/chainfixture.h"
#include "tests/imageprocessingworkflow/commands/replyjson.h"
#include "tests/support/programlogcapture.h"
#include "tests/support/workflow/commandexchange.h"

using namespace KT7ImgProcWorkflow;
using namespace KT7Test;

namespace {

// Both arguments are inserted as raw JSON text, so a caller can pass a number, a quoted string or
// a malformed value for SM and IdRois.
QJsonObject request(const QByteArray& areas, const QByteArray& searchMode = "0")
{
    return QJsonDocument::fromJson(R"({"V":"2.0.0","SM":)" + searchMode + R"(,"IdRois":)" + areas + "}").object();
}

} // namespace

class TestFindAssayAreaCommand : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void testsRoundedAwayFromZeroAndCutsRoundedToEven();
    void refusesAreasOutsideTheCassette_data();
    void refusesAreasOutsideTheCassette();
    void withoutCassetteTheFirstAreaFails();
    void keepsDuplicatesInRequestOrder();
    void replyRepeatsTheRequestedFloats();
    void refusesBadRequests_data();
    void refusesBadRequests();
    void readsNumbersAndIdentifiersLoosely();
    void secondExecutionReplacesTheAreas();

private:
    bool findCassette();

    std::unique_ptr<ChainFixture> m_fixture;
    cv::Mat m_content;
};

void TestFindAssayAreaCommand::initTestCase()
{
    // A 400 x 200 cassette whose every pixel tells where it is.
    m_content.create(200, 400, CV_8UC1);
    // Each pixel is 150 + (7·row + col) mod 90, so it stays between 150 and 239; for example row
    // 1, column 2 holds 159. Nearby positions therefore hold different values.
    for (int row = 0; row < m_content.rows; ++row)
        for (int col = 0; col < m_content.cols; ++col)
            m_content.at<uchar>(row, col) = static_cast<uchar>(150 + (row * 7 + col) % 90);
}

void TestFindAssayAreaCommand::init()
{
    m_fixture = std::make_unique<ChainFixture>();
    QVERIFY(m_fixture->isValid());
}

void TestFindAssayAreaCommand::cleanup()
{
    m_fixture.reset();
}

// Makes m_content the cassette that FindCassetteCommand::cassette returns.
bool TestFindAssayAreaCommand::findCassette()
{
    return m_fixture->findCassetteShowing(m_content);
}

// X 2.5 and W 10.5 are checked as 3 and 11, a right edge of 14, but cut at column 2 with width 10.
// The area keeps the requested floats and its pixels start at row 1, column 2 of the cassette.
void TestFindAssayAreaCommand::testsRoundedAwayFromZeroAndCutsRoundedToEven()
{
    QVERIFY(findCassette());
    FindAssayAreaCommand command;
    // Tested as 3 + 11 = 14 columns, cut as 2 + 10.
    QVERIFY(command.fromJson(request(R"([{"ID":"L1","X":2.5,"Y":1,"W":10.5,"H":5}])")));
    // After a successful parse the code reads 1 and the message is empty.
    QCOMPARE(command.errorCode(), 1);
    QVERIFY(command.errorMessage().isEmpty());
    QVERIFY(command.execute(studioPipeline()));
    QCOMPARE(FindAssayAreaCommand::assayAreas(studioPipeline()).size(), size_t(1));
    const IdentifiableImage area = FindAssayAreaCommand::assayAreas(studioPipeline()).front();
    const cv::Mat cassette = FindCassetteCommand::cassette(studioPipeline());
    QCOMPARE(area.image().size(), cv::Size(10, 5));
    QCOMPARE(area.image().data, cassette.ptr(1) + 2);
    QCOMPARE(area.roi().x(), 2.5f);
    QCOMPARE(area.roi().width(), 10.5f);
    QCOMPARE(area.roi().id(), QStringLiteral("L1"));

    // The last column: a right edge equal to the width passes.
    FindAssayAreaCommand edge;
    // 389.5 rounds to 390 and 10.4 to 10 either way, giving a right edge of exactly 400.
    QVERIFY(edge.fromJson(request(R"([{"ID":"E","X":389.5,"Y":0,"W":10.4,"H":200}])")));
    QVERIFY(edge.execute(studioPipeline()));
    QCOMPARE(FindAssayAreaCommand::assayAreas(studioPipeline()).front().image().size(), cv::Size(10, 200));
}

// The logged values are the away-from-zero integers. For example, 150.5 logs as 151 and -0.5 as
// -1, a 0.4 width logs as 0, and 3e9 is clamped to the int maximum.
void TestFindAssayAreaCommand::refusesAreasOutsideTheCassette_data()
{
    QTest::addColumn<QByteArray>("area");
    QTest::addColumn<QString>("logged");
    QTest::newRow("past the right edge")
        << QByteArray(R"({"ID":"B","X":350,"Y":0,"W":60,"H":10})") << "X1: 350, Y1: 0, width: 60, height: 10";
    QTest::newRow("past the bottom")
        << QByteArray(R"({"ID":"B","X":0,"Y":150.5,"W":10,"H":50})") << "X1: 0, Y1: 151, width: 10, height: 50";
    QTest::newRow("left of the image")
        << QByteArray(R"({"ID":"B","X":-0.5,"Y":0,"W":10,"H":10})") << "X1: -1, Y1: 0, width: 10, height: 10";
    QTest::newRow("no width") << QByteArray(R"({"ID":"B","X":10,"Y":0,"W":0.4,"H":10})")
                              << "X1: 10, Y1: 0, width: 0, height: 10";
    QTest::newRow("negative width") << QByteArray(R"({"ID":"B","X":10,"Y":0,"W":-5,"H":10})")
                                    << "X1: 10, Y1: 0, width: -5, height: 10";
    QTest::newRow("beyond every int") << QByteArray(R"({"ID":"B","X":3e9,"Y":0,"W":3e9,"H":10})")
                                      << "X1: 2147483647, Y1: 0, width: 2147483647, height: 10";
}

// A valid area A is followed by the bad one, so the test shows both that the run fails at the bad
// area and that A is still stored.
void TestFindAssayAreaCommand::refusesAreasOutsideTheCassette()
{
    QFETCH(QByteArray, area);
    QFETCH(QString, logged);
    QVERIFY(findCassette());
    FindAssayAreaCommand command;
    QVERIFY(command.fromJson(request(R"([{"ID":"A","X":0,"Y":0,"W":10,"H":10},)" + area + "]")));
    ProgramLogCapture log;
    QVERIFY(!command.execute(studioPipeline()));
    // Code 7 with an empty message; the details go only to the error log.
    QCOMPARE(command.errorCode(), 7);
    QVERIFY(command.errorMessage().isEmpty());
    QCOMPARE(log.errors(), QStringList(QStringLiteral("FindAssayAreaCommand: Invalid ROI: ") + logged));
    // The area before it stays.
    QCOMPARE(FindAssayAreaCommand::assayAreas(studioPipeline()).size(), size_t(1));
    QCOMPARE(FindAssayAreaCommand::assayAreas(studioPipeline()).front().roi().id(), QStringLiteral("A"));
}

// With no cassette in the pipeline, even a small area fails with code 7 and nothing is stored.
void TestFindAssayAreaCommand::withoutCassetteTheFirstAreaFails()
{
    FindAssayAreaCommand command;
    QVERIFY(command.fromJson(request(R"([{"ID":"A","X":0,"Y":0,"W":10,"H":10}])")));
    QVERIFY(!command.execute(studioPipeline()));
    QCOMPARE(command.errorCode(), 7);
    QVERIFY(FindAssayAreaCommand::assayAreas(studioPipeline()).empty());
    // The request stays readable whatever the execution did.
    QCOMPARE(command.identifiableROIs().size(), size_t(1));
    QCOMPARE(command.identifiableROIs().front().width(), 10.0f);
}

// Areas are stored in request order, with no merging by ID. The third L is cut at column 40 of row
// 0.
void TestFindAssayAreaCommand::keepsDuplicatesInRequestOrder()
{
    QVERIFY(findCassette());
    FindAssayAreaCommand command;
    QVERIFY(command.fromJson(request(R"([{"ID":"L","X":0,"Y":0,"W":10,"H":10},
                                          {"ID":"M","X":20,"Y":0,"W":10,"H":10},
                                          {"ID":"L","X":40,"Y":0,"W":10,"H":10}])")));
    QVERIFY(command.execute(studioPipeline()));
    const auto& areas = FindAssayAreaCommand::assayAreas(studioPipeline());
    QCOMPARE(areas.size(), size_t(3));
    QCOMPARE(areas[0].roi().id(), QStringLiteral("L"));
    QCOMPARE(areas[1].roi().id(), QStringLiteral("M"));
    QCOMPARE(areas[2].roi().id(), QStringLiteral("L"));
    QCOMPARE(areas[2].image().data, FindCassetteCommand::cassette(studioPipeline()).data + 40);
}

// The reply carries the requested floats unchanged, not the rounded cut, together with a PNG of
// the cut pixels.
void TestFindAssayAreaCommand::replyRepeatsTheRequestedFloats()
{
    QVERIFY(findCassette());
    FindAssayAreaCommand command;
    QVERIFY(command.fromJson(request(R"([{"ID":"L1","X":2.5,"Y":1.25,"W":10.5,"H":5}])")));
    QVERIFY(command.execute(studioPipeline()));
    const QJsonObject reply = replyObject(command);
    QCOMPARE(reply.value("V").toInt(), 1);
    const QJsonArray images = reply.value("IdentifiableImages").toArray();
    QCOMPARE(images.size(), 1);
    QCOMPARE(images[0].toObject().value("IdentifiableROI").toObject(),
             QJsonDocument::fromJson(R"({"ID":"L1","X":2.5,"Y":1.25,"W":10.5,"H":5})").object());
    const cv::Mat decoded = decodedPng(images[0].toObject().value("PngImageBase64"));
    QCOMPARE(cv::norm(decoded, FindAssayAreaCommand::assayAreas(studioPipeline()).front().image(), cv::NORM_INF), 0.0);
}

// A bad version gives 52 with a log from the base command, and all other failures give 50. SM 1 is
// refused without a log, and an IdRois object reads as empty. A single bad entry fails the whole
// parse.
void TestFindAssayAreaCommand::refusesBadRequests_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("logged");
    const QByteArray area = R"([{"ID":"A","X":0,"Y":0,"W":10,"H":10}])";
    QTest::newRow("version") << QByteArray(R"({"V":"1.0.0","SM":0,"IdRois":)" + area + "}") << 52
                             << "AbstractCommand: Command versions are incompatible!";
    QTest::newRow("SM missing") << QByteArray(R"({"V":"2.0.0","IdRois":)" + area + "}") << 50
                                << "FindAssayAreaCommand: Could not parse SM property!";
    QTest::newRow("SM 1") << QByteArray(R"({"V":"2.0.0","SM":1,"IdRois":)" + area + "}") << 50 << "";
    QTest::newRow("IdRois missing") << QByteArray(R"({"V":"2.0.0","SM":0})") << 50
                                    << "FindAssayAreaCommand: Could not find property IdentifiableROIs!";
    QTest::newRow("IdRois empty") << QByteArray(R"({"V":"2.0.0","SM":0,"IdRois":[]})") << 50
                                  << "FindAssayAreaCommand: Property IdRois is empty!";
    QTest::newRow("IdRois not an array") << QByteArray(R"({"V":"2.0.0","SM":0,"IdRois":{"ID":"A"}})") << 50
                                         << "FindAssayAreaCommand: Property IdRois is empty!";
    QTest::newRow("second area without H")
        << QByteArray(R"({"V":"2.0.0","SM":0,"IdRois":[{"ID":"A","X":0,"Y":0,"W":10,"H":10},
                                                       {"ID":"B","X":0,"Y":0,"W":10}]})")
        << 50 << "FindAssayAreaCommand: Could not parse Height property!";
    QTest::newRow("X text") << QByteArray(R"({"V":"2.0.0","SM":0,"IdRois":[{"ID":"A","X":"left","Y":0,"W":1,"H":1}]})")
                            << 50 << "FindAssayAreaCommand: Could not parse X property!";
    QTest::newRow("W missing") << QByteArray(R"({"V":"2.0.0","SM":0,"IdRois":[{"ID":"A","X":0,"Y":0,"H":1}]})") << 50
                               << "FindAssayAreaCommand: Could not parse Width property!";
    QTest::newRow("ID missing") << QByteArray(R"({"V":"2.0.0","SM":0,"IdRois":[{"X":0,"Y":0,"W":1,"H":1}]})") << 50
                                << "FindAssayAreaCommand: Could not parse ID property!";
}

// Compares the exact error log; an empty expectation means no error is logged.
void TestFindAssayAreaCommand::refusesBadRequests()
{
    QFETCH(QByteArray, json);
    QFETCH(int, code);
    QFETCH(QString, logged);
    ProgramLogCapture log;
    FindAssayAreaCommand command;
    QVERIFY(!command.fromJson(QJsonDocument::fromJson(json).object()));
    QCOMPARE(command.errorCode(), code);
    // Logs are collected only while the capture object lives.
    QCOMPARE(log.errors(), logged.isEmpty() ? QStringList() : QStringList(logged));
}

// Numbers given as strings are parsed, and a numeric ID becomes its text; SM is given here as the
// string "0".
void TestFindAssayAreaCommand::readsNumbersAndIdentifiersLoosely()
{
    FindAssayAreaCommand command;
    QVERIFY(command.fromJson(request(R"([{"ID":7,"X":"2.5","Y":0,"W":10,"H":"4"}])", R"("0")")));
    const std::vector<IdentifiableROI> rois = command.identifiableROIs();
    QCOMPARE(rois.size(), size_t(1));
    QCOMPARE(rois[0].id(), QStringLiteral("7"));
    QCOMPARE(rois[0].x(), 2.5f);
    QCOMPARE(rois[0].height(), 4.0f);
}

// A second execution replaces the stored list rather than appending to it: two areas become one.
void TestFindAssayAreaCommand::secondExecutionReplacesTheAreas()
{
    QVERIFY(findCassette());
    FindAssayAreaCommand first;
    QVERIFY(first.fromJson(request(R"([{"ID":"A","X":0,"Y":0,"W":10,"H":10},{"ID":"B","X":0,"Y":0,"W":10,"H":10}])")));
    QVERIFY(first.execute(studioPipeline()));
    FindAssayAreaCommand second;
    QVERIFY(second.fromJson(request(R"([{"ID":"C","X":0,"Y":0,"W":10,"H":10}])")));
    QVERIFY(second.execute(studioPipeline()));
    QCOMPARE(FindAssayAreaCommand::assayAreas(studioPipeline()).size(), size_t(1));
    QCOMPARE(FindAssayAreaCommand::assayAreas(studioPipeline()).front().roi().id(), QStringLiteral("C"));
}

QTEST_GUILESS_MAIN(TestFindAssayAreaCommand)
#include "tst_findassayareacommand.moc"
