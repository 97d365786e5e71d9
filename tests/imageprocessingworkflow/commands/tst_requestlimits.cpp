/*
 * Checks that the workflow enforces the limits in RequestLimits. Each case starts from a simulated
 * camera chain that replays a synthetic frame and captures it, so later commands have an image to
 * work on. Single commands are sent at and just past each limit, and a refusal must carry one
 * fixed byte. Whole messages are checked by whether their leading capture swapped the captured
 * image's buffer. A replay of a full-size frame probes the reply-size bound. Seeded random rounds
 * compare every refusal with a prediction the test works out for itself.
 */
#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>

#include "common/cameralock.h"
#include "common/plainfilename.h"
#include "imageprocessingworkflow/framework/pipelinecontext.h"
#include "imageprocessingworkflow/framework/requestlimits.h"
#include "tests/support/simcamera/chainfixture.h"
#include "tests/support/logcapture.h"
#include "tests/support/programlogcapture.h"
#include "tests/support/workflow/commandexchange.h"
#include "tests/support/workflow/envelope.h"

using namespace KT7ImgProcWorkflow;
using namespace KT7Test;

namespace {

// Every region sits at the origin with the same size and gets the id R0, R1, and so on. For
// example, regions(2, 8, 8) gives R0 and R1, both 8 x 8.
QJsonArray regions(int count, int width, int height)
{
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(QJsonObject{{"ID", QStringLiteral("R%1").arg(i)}, {"X", 0}, {"Y", 0}, {"W", width}, {"H", height}});
    return list;
}

// Asks for a 300 x 100 cassette, varying only the surrounding CSP and the id. The rows accept a
// CSP of 50, half of CH, and refuse 51.
QJsonObject findCassette(int surrounding, const QString& cassetteId)
{
    return QJsonObject{{"V", "3.0.0"}, {"CW", 300}, {"CH", 100}, {"CSP", surrounding}, {"RT", 0.05},
                       {"FC", false}, {"SC", false}, {"CID", cassetteId}};
}

// The ROI covers the whole 640 x 400 frame from init, so only the kernel size changes between
// rows.
QJsonObject findRectangles(int kernel)
{
    return QJsonObject{{"V", "1.0.0"}, {"RoiPosX", 0}, {"RoiPosY", 0}, {"RoiWidth", 640}, {"RoiHeight", 400},
                       {"SmoothingKernelSize", kernel}, {"FindAreaOfInterest", true}};
}

// Captures one frame. Messages begin with it so that their test can tell whether anything in the
// message ran.
QString capture()
{
    return serializedCommand(CaptureImage, QJsonObject{{"V", "2.0.0"}, {"NAI", 1}, {"FC", false}});
}

} // namespace

// What a studio may ask for in one request: past a limit the request is
// refused before anything runs; a reply that would outgrow a frame fails.
class TestRequestLimits : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void limitsOfOneCommand_data();
    void limitsOfOneCommand();
    void tooManyCommandsRunNone();
    void workPastTheBudgetRunsNone_data();
    void workPastTheBudgetRunsNone();
    void replyPastTheFrameLimitFails_data();
    void replyPastTheFrameLimitFails();
    void randomShapesAreRefusedOnlyPastALimit();

private:
    std::unique_ptr<ChainFixture> m_fixture;
    std::unique_ptr<LogCapture> m_qtLog;
    std::unique_ptr<ProgramLogCapture> m_log;
};

void TestRequestLimits::init()
{
    // The fixture must be valid before anything is replayed through it. Otherwise every later
    // exchange would fail for reasons unrelated to the limits.
    m_fixture = std::make_unique<ChainFixture>();
    QVERIFY(m_fixture->isValid());
    m_qtLog = std::make_unique<LogCapture>();
    m_log = std::make_unique<ProgramLogCapture>();
    // A 300 x 100 cassette on a small frame.
    cv::Mat frame(400, 640, CV_8UC1, cv::Scalar(0));
    frame(cv::Rect(100, 80, 301, 101)).setTo(160);
    // Replaying and then capturing leaves a captured image in the pipeline before each test
    // starts. Type 0 is the success the tests expect for accepted messages.
    QVERIFY(m_fixture->replay({frame}));
    QCOMPARE(exchange(QStringList{capture()}).type, 0);
}

void TestRequestLimits::cleanup()
{
    // The log captures are released before the fixture, in the reverse order of their creation.
    m_log.reset();
    m_qtLog.reset();
    m_fixture.reset();
}

void TestRequestLimits::limitsOfOneCommand_data()
{
    QTest::addColumn<int>("tag");
    QTest::addColumn<QJsonObject>("request");
    QTest::addColumn<bool>("accepted");

    // Each limit is paired as one row at the limit, which runs, and one row just past it, which is
    // refused.
    const int most = RequestLimits::MaxRoisPerRequest;
    QTest::newRow("ROIs at the limit") << int(GetRois)
                                       << QJsonObject{{"V", "1.0.0"}, {"IdentifiableROIs", regions(most, 8, 8)}} << true;
    QTest::newRow("one ROI more") << int(GetRois)
                                  << QJsonObject{{"V", "1.0.0"}, {"IdentifiableROIs", regions(most + 1, 8, 8)}} << false;
    QTest::newRow("contrast ROIs past the limit")
        << int(GetRoiContrast) << QJsonObject{{"V", "1.0.0"}, {"IdentifiableROIs", regions(most + 1, 8, 8)}} << false;
    QTest::newRow("assay areas past the limit")
        << int(FindAssayArea) << QJsonObject{{"V", "2.0.0"}, {"SM", 0}, {"IdRois", regions(most + 1, 8, 8)}} << false;
    QTest::newRow("kernel at the limit") << int(FindRectangles)
                                         << findRectangles(RequestLimits::MaxSmoothingKernelSize) << true;
    QTest::newRow("kernel past the limit") << int(FindRectangles)
                                           << findRectangles(RequestLimits::MaxSmoothingKernelSize + 2) << false;
    // The largest int must be refused as well, not only values just past the limit.
    QTest::newRow("kernel of 2^31 - 1") << int(FindRectangles) << findRectangles(2147483647) << false;
    QTest::newRow("CSP at half the cassette") << int(FindCassette) << findCassette(50, QString()) << true;
    QTest::newRow("CSP past half the cassette") << int(FindCassette) << findCassette(51, QString()) << false;
    QTest::newRow("CSP of 2^30") << int(FindCassette) << findCassette(1073741824, QString()) << false;
    QTest::newRow("plain cassette id") << int(FindCassette) << findCassette(0, QStringLiteral("KT7-A_1")) << true;
    // The slash and ".." ids are refused. The random test predicts these refusals with
    // PlainFileName::isValid.
    QTest::newRow("cassette id with a separator") << int(FindCassette) << findCassette(0, QStringLiteral("a/b"))
                                                  << false;
    QTest::newRow("cassette id of ..") << int(FindCassette) << findCassette(0, QStringLiteral("..")) << false;
    QTest::newRow("cassette id at the length limit")
        << int(FindCassette) << findCassette(0, QString(RequestLimits::MaxCassetteIdLength, QLatin1Char('c'))) << true;
    QTest::newRow("cassette id one character longer")
        << int(FindCassette) << findCassette(0, QString(RequestLimits::MaxCassetteIdLength + 1, QLatin1Char('c')))
        << false;
}

void TestRequestLimits::limitsOfOneCommand()
{
    QFETCH(int, tag);
    QFETCH(QJsonObject, request);
    QFETCH(bool, accepted);
    const CommandAnswer answer = exchange(tag, request);
    // A command is refused exactly when its row is not accepted.
    QCOMPARE(answer.refused(), !accepted);
    // A refusal carries exactly one fixed byte as its payload.
    if (!accepted)
        QCOMPARE(answer.payload, QByteArray("\x1f", 1));
}

void TestRequestLimits::tooManyCommandsRunNone()
{
    // Whether a capture ran is detected by a change in the data pointer of capturedImage, not by
    // its pixels. The same frame is replayed each time.
    const cv::Mat before = CaptureImageCommand::capturedImage(studioPipeline());
    QStringList commands{capture()};
    // The message is filled to exactly MaxCommandsPerMessage, with the capture counted as the
    // first command.
    while (commands.size() < RequestLimits::MaxCommandsPerMessage)
        commands << serializedCommand(FindCassette, findCassette(0, QString()));
    QCOMPARE(exchange(commands).type, 0);
    QVERIFY(CaptureImageCommand::capturedImage(studioPipeline()).data != before.data);

    // One more and not even the capture at its head runs.
    const cv::Mat last = CaptureImageCommand::capturedImage(studioPipeline());
    commands << serializedCommand(FindCassette, findCassette(0, QString()));
    const CommandAnswer answer = exchange(commands);
    QVERIFY(answer.refused());
    QCOMPARE(CaptureImageCommand::capturedImage(studioPipeline()).data, last.data);
}

void TestRequestLimits::workPastTheBudgetRunsNone_data()
{
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<bool>("runs");

    // Counted as searches over a whole frame, whatever the frame turns out to be.
    QJsonObject widest = findRectangles(RequestLimits::MaxSmoothingKernelSize);
    // With these sizes, three such searches after a capture still run but four do not, even though
    // the replayed frame is only 640 x 400.
    widest.insert("RoiWidth", 2592);
    widest.insert("RoiHeight", 1944);
    const QString rectangles = serializedCommand(FindRectangles, widest);
    const QString mostFrames = serializedCommand(
        CaptureImage, QJsonObject{{"V", "2.0.0"}, {"NAI", CaptureImageCommand::MaxAveragedImages}, {"FC", false}});
    const QString barcode = serializedCommand(FindBarcode, QJsonObject{{"V", "3.0.0"}});
    // Tag 13 is the unknown command that the rows below describe.
    const QString unknown = serializedCommand(13, QJsonObject{{"V", "1.0.0"}});

    QTest::newRow("a capture and three widest rectangle searches")
        << QStringList{capture(), rectangles, rectangles, rectangles} << true;
    QTest::newRow("a capture and four widest rectangle searches")
        << QStringList{capture(), rectangles, rectangles, rectangles, rectangles} << false;
    QTest::newRow("two captures of the most frames") << QStringList{mostFrames, mostFrames} << true;
    QTest::newRow("three captures of the most frames") << QStringList{mostFrames, mostFrames, mostFrames} << false;
    // A barcode search takes the place of one rectangle search here, yet the message is refused.
    // So a barcode search costs more of the budget than a widest rectangle search.
    QTest::newRow("a capture, a barcode search and two widest rectangle searches")
        << QStringList{capture(), barcode, rectangles, rectangles} << false;
    // An unknown command ends the count and is refused in its turn, after
    // the capture before it ran.
    QTest::newRow("a capture, then an unknown tag before the rest")
        << QStringList{capture(), unknown, rectangles, rectangles, rectangles, rectangles, rectangles} << true;
}

// A message's commands are counted together before any of them runs: past
// the budget not even the capture at its head runs.
void TestRequestLimits::workPastTheBudgetRunsNone()
{
    QFETCH(QStringList, commands);
    QFETCH(bool, runs);
    // Spotted by comparing serialized text, so it must match the row's command exactly.
    const bool unknownTag = commands.contains(serializedCommand(13, QJsonObject{{"V", "1.0.0"}}));
    const cv::Mat before = CaptureImageCommand::capturedImage(studioPipeline());
    const CommandAnswer answer = exchange(commands);
    // A message with the unknown tag is refused even though its row says it runs, because its
    // capture ran before the refusal.
    QCOMPARE(answer.refused(), !runs || unknownTag);
    if (!answer.refused())
        QVERIFY2(answer.type == 0 || (answer.type == 21 && answer.tag == JsonErrorReply), answer.payload.constData());
    // The capture at the head ran exactly when the row says the message runs.
    QCOMPARE(CaptureImageCommand::capturedImage(studioPipeline()).data != before.data, runs);
}

void TestRequestLimits::replyPastTheFrameLimitFails_data()
{
    QTest::addColumn<int>("tag");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("fits");
    // The replayed frame is 2592 x 1944 here: about 5 MB of pixels each.
    QTest::newRow("one whole frame") << int(GetRois) << "IdentifiableROIs" << 1 << true;
    // 2592 x 1944 is 5,038,848 pixels per region. One region fits under MaxReplyBytes, while two
    // exceed it.
    QTest::newRow("two whole frames") << int(GetRois) << "IdentifiableROIs" << 2 << false;
    QTest::newRow("two whole frames of contrast") << int(GetRoiContrast) << "IdentifiableROIs" << 2 << false;
}

void TestRequestLimits::replyPastTheFrameLimitFails()
{
    QFETCH(int, tag);
    QFETCH(QString, key);
    QFETCH(int, count);
    QFETCH(bool, fits);
    // Flat, so that the encoding is quick; the bound counts pixels, not PNG bytes.
    const cv::Mat frame(1944, 2592, CV_8UC1, cv::Scalar(120));
    // This replaces the 640 x 400 frame from init, and capturing again makes it the image the
    // regions cut from.
    QVERIFY(m_fixture->replay({frame}));
    QCOMPARE(exchange(QStringList{capture()}).type, 0);
    const CommandAnswer answer = exchange(tag, QJsonObject{{"V", "1.0.0"}, {key, regions(count, 2592, 1944)}});
    if (fits) {
        QCOMPARE(answer.type, 0);
        // A reply that fits must still stay within MaxReplyBytes.
        QVERIFY(answer.payload.size() <= RequestLimits::MaxReplyBytes);
    } else {
        // An oversized reply is not refused in advance. It fails as a type 21 answer whose error
        // code is GenericCommandExecutionError.
        QCOMPARE(answer.type, 21);
        QCOMPARE(answer.errorCode(), int(GenericCommandExecutionError));
    }
}

// Seeded requests of the shapes the limits are about: many regions, many
// commands, wide kernels, large frames off the cassette, odd cassette ids and
// one method id many times. Each is refused exactly when it is past a limit;
// otherwise it runs and is answered with a reply or an error reply.
void TestRequestLimits::randomShapesAreRefusedOnlyPastALimit()
{
    // A fixed seed repeats the same 120 rounds on every run, and the context names the failing
    // round.
    QRandomGenerator random(20261213u);
    // The result lies in [0, limit), so bounded(3) yields 0, 1 or 2.
    const auto bounded = [&random](int limit) { return static_cast<int>(random.bounded(limit)); };
    const auto someRegions = [&](int count) {
        QJsonArray list;
        for (int i = 0; i < count; ++i) {
            // X ranges from -30 to 669 and Y from -25 to 424, so some regions start off the 640 x
            // 400 frame. Ids come from R0 to R3 only, which makes duplicates common.
            const int x = bounded(700) - 30;
            const int y = bounded(450) - 25;
            list.append(QJsonObject{{"ID", QStringLiteral("R%1").arg(bounded(4))}, {"X", x}, {"Y", y},
                                    {"W", bounded(700)}, {"H", bounded(450)}});
        }
        return list;
    };
    static const char* const ids[] = {"KT7-A_1", "a/b", "..", ".", "a\\b", "", "a b", "C:", "x\ny", "\xc3\xa4"};
    QMap<QString, int> outcomes;
    for (int round = 0; round < 120; ++round) {
        QStringList commands;
        bool pastALimit = false;
        QString shape;
        switch (bounded(6)) {
        case 0: {
            shape = QStringLiteral("regions");
            // The count runs from 1 to MaxRoisPerRequest + 8, so 8 of the possible counts are past
            // the limit.
            const int count = 1 + bounded(RequestLimits::MaxRoisPerRequest + 8);
            pastALimit = count > RequestLimits::MaxRoisPerRequest;
            const int tag = QList<int>{GetRois, GetRoiContrast, FindAssayArea}.at(bounded(3));
            commands << serializedCommand(tag, tag == FindAssayArea
                                                   ? QJsonObject{{"V", "2.0.0"}, {"SM", 0}, {"IdRois", someRegions(count)}}
                                                   : QJsonObject{{"V", "1.0.0"}, {"IdentifiableROIs", someRegions(count)}});
            break;
        }
        case 1: {
            shape = QStringLiteral("commands");
            // Between 1 and MaxCommandsPerMessage + 3 small GetRois commands are sent, so up to
            // three over the limit.
            const int count = 1 + bounded(RequestLimits::MaxCommandsPerMessage + 4);
            pastALimit = count > RequestLimits::MaxCommandsPerMessage;
            for (int i = 0; i < count; ++i)
                commands << serializedCommand(GetRois, QJsonObject{{"V", "1.0.0"}, {"IdentifiableROIs", regions(1, 8, 8)}});
            break;
        }
        case 2: {
            shape = QStringLiteral("kernel");
            // One draw in four goes as high as 2^30, which tests extreme values. The rest stay
            // within twice the limit, so both outcomes come up often.
            const int kernel = bounded(4) == 0 ? 1 + bounded(1 << 30) : 1 + bounded(2 * RequestLimits::MaxSmoothingKernelSize);
            pastALimit = kernel > RequestLimits::MaxSmoothingKernelSize;
            commands << serializedCommand(FindRectangles, findRectangles(kernel));
            break;
        }
        case 3: {
            shape = QStringLiteral("frame off the cassette");
            // One draw in four is huge, and the rest lie from -10 to 109. Only values above 50 are
            // predicted refused, so for example -10 is expected to run.
            const int surrounding = bounded(4) == 0 ? bounded(1 << 30) : bounded(120) - 10;
            pastALimit = surrounding > 50;
            commands << serializedCommand(FindCassette, findCassette(surrounding, QString()));
            break;
        }
        case 4: {
            shape = QStringLiteral("cassette id");
            // One draw in three builds an id of length MaxCassetteIdLength - 1, the length itself,
            // or one more. The other draws pick an entry of ids.
            const QString id = bounded(3) == 0 ? QString(RequestLimits::MaxCassetteIdLength + bounded(3) - 1, QLatin1Char('c'))
                                               : QString::fromUtf8(ids[bounded(10)]);
            // An empty id is never predicted refused. Any other id is refused if it is too long or
            // fails PlainFileName.
            pastALimit = id.size() > RequestLimits::MaxCassetteIdLength
                || (!id.isEmpty() && !Kt7Util::PlainFileName::isValid(id));
            commands << serializedCommand(FindCassette, findCassette(0, id));
            break;
        }
        default: {
            shape = QStringLiteral("method ids");
            QJsonArray repeated;
            // The same method id is repeated 1 to 400 times, and this shape is always predicted to
            // run.
            for (int i = 1 + bounded(400); i > 0; --i)
                repeated.append(QStringLiteral("M1"));
            commands << serializedCommand(GetIPMs, QJsonObject{{"V", "1.0.0"}, {"IpmIDs", repeated}});
            break;
        }
        }
        const CommandAnswer answer = exchange(commands);
        const QString context = QStringLiteral("round %1, %2: type %3").arg(round).arg(shape).arg(answer.type);
        QVERIFY2(answer.refused() == pastALimit, qPrintable(context));
        if (!pastALimit)
            QVERIFY2(answer.type == 0 || (answer.type == 21 && answer.tag == JsonErrorReply), qPrintable(context));
        // Every answer, refused or run, has to stay within MaxReplyBytes.
        QVERIFY2(answer.payload.size() <= RequestLimits::MaxReplyBytes, qPrintable(context));
        // Outcomes are tallied as the shape plus " refused" or " run".
        ++outcomes[shape + (pastALimit ? QStringLiteral(" refused") : QStringLiteral(" run"))];
    }
    // Every shape came both within and past its limit.
    for (const char* shape : {"regions", "commands", "kernel", "frame off the cassette", "cassette id"})
        for (const char* outcome : {" refused", " run"})
            QVERIFY2(outcomes.value(QLatin1String(shape) + QLatin1String(outcome)) > 0, qPrintable(QLatin1String(shape) + QLatin1String(outcome)));
}

// Runs the tests without creating a GUI application.
QTEST_GUILESS_MAIN(TestRequestLimits)
#include "tst_requestlimits.moc"
