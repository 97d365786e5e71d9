/*
 * Tests ImageProcessingWrapper: running one command through executeCommand, finding and reading
 * IPM documents by id in the method folder or from text, and running a whole IPM through
 * executeIpm on a simulated camera or instrument. Each case starts from a prepared error and a
 * Step fixture with a wrapper, shared data and a callback counter. The checks confirm when that
 * error is replaced, when the callback fires and when the stop flag turns to an error. documentOf
 * builds the stored documents, broken ones included, from InstrumentIpm helpers.
 */
#include <QtTest>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <opencv2/imgcodecs.hpp>

#include "common/hardwaresettings.h"
#include "common/kt7settings.h"
#include "common/settings_image_processing.h"
#include "common/settingsdevice.h"
#include "imageprocessingworkflow/commands/ipmstore.h"
#include "measurementworkflow/imageprocessingwrapper.h"
#include "tests/support/measurement/instrumentipm.h"
#include "tests/support/programlogcapture.h"
#include "tests/support/simcamera/camerabench.h"
#include "tests/support/simcamera/instrumentbench.h"
#include "tests/support/workflow/commandregistration.h"
#include "tests/support/workflow/envelope.h"
#include "tests/support/workflow/scriptedcommand.h"
#include "tests/measurementworkflow/wrapperfixture.h"

using namespace KT7ImgProcWorkflow;
using namespace KT7Test;
using Exit = MeasurementSharedData::ProcessStepExit;

namespace {

// Documents of the lookup table by kind.
QByteArray documentOf(const QString& kind)
{
    // X gives a cassette for id X with both lanes; X-lane1 the same with Lane1 only.
    if (kind == QLatin1String("X"))
        return InstrumentIpm::cassette(QStringLiteral("X"), kBothLanes);
    if (kind == QLatin1String("X-lane1"))
        return InstrumentIpm::cassette(QStringLiteral("X"), {QStringLiteral("Lane1")});
    // Only a capture step, so no assay-area command.
    if (kind == QLatin1String("no-area"))
        return InstrumentIpm::document(QStringLiteral("X"), {InstrumentIpm::captureStep()});
    if (kind == QLatin1String("bad-checksum")) {
        // Parses the X document and adds 1 to its number under key C, leaving the rest as it was;
        // the lookup rows expect this to be refused.
        QJsonObject envelope = QJsonDocument::fromJson(documentOf(QStringLiteral("X"))).object();
        envelope.insert(QStringLiteral("C"), envelope.value(QStringLiteral("C")).toDouble() + 1);
        return QJsonDocument(envelope).toJson(QJsonDocument::Compact);
    }
    if (kind == QLatin1String("zero"))
        return documentOf(QStringLiteral("X")) + QByteArray("\0{\"not\": \"read\"}", 17);
    // Spaces after a full document make the file longer than IpmStore::MaximumFileSize.
    if (kind == QLatin1String("oversized"))
        return documentOf(QStringLiteral("X")) + QByteArray(int(IpmStore::MaximumFileSize), ' ');
    // Any other kind, "empty" included, gives an empty document.
    return QByteArray();
}

// ROI ids in the curve list's order, to compare with expected lane lists.
QStringList roiIdsOf(const ImageProcessingWrapper::PeakCurveList& curves)
{
    QStringList ids;
    for (const IdentifiablePeakCurves& roi : curves)
        ids << roi.roiId();
    return ids;
}

} // namespace

class TestImageProcessingWrapper : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void executeCommand_data();
    void executeCommand();
    void ipmLookup_data();
    void ipmLookup();
    void executeIpmGivesEachIpmItsCurvesAndTheImage();
    void executeIpmWithoutCurveList();
    void executeIpmWithoutImageFailsWith103();
    void executeIpmPassesTheFailingCommandsError();
};

void TestImageProcessingWrapper::initTestCase()
{
    // The searches log every candidate at debug level; only slower here.
    KT7Test::setProgramLogThreshold(KT7Test::ProgramLogLevel::Info);
}

void TestImageProcessingWrapper::executeCommand_data()
{
    QTest::addColumn<int>("poll");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("result");
    // -1: ok left as it was.
    QTest::addColumn<int>("ok");
    QTest::addColumn<int>("errorNumber");
    QTest::addColumn<int>("callbacks");

    // A non-zero poll value stops the wrapper before the command runs: ok, the earlier error and
    // the callback count stay as they were.
    QTest::newRow("poll 1: not executed") << 1 << "ok" << 1 << false << -1 << 77 << 0;
    QTest::newRow("poll 2: not executed") << 2 << "fail" << 13 << false << -1 << 77 << 0;
    QTest::newRow("poll 3: not executed") << 3 << "ok" << 1 << false << -1 << 77 << 0;
    QTest::newRow("success") << 0 << "ok" << 1 << true << 1 << 77 << 0;
    // A command failing with code 1 still lets the call return true, with ok cleared and no error
    // or callback.
    QTest::newRow("execute false with code 1") << 0 << "fail" << 1 << true << 0 << 77 << 0;
    // Any other failure code replaces the error, fires the callback once and makes the call return
    // false.
    QTest::newRow("failure") << 0 << "fail" << 13 << false << 0 << 13 << 1;
    // With no command the call returns false but changes nothing.
    QTest::newRow("no command") << 0 << "none" << 1 << false << -1 << 77 << 0;
}

void TestImageProcessingWrapper::executeCommand()
{
    QFETCH(int, poll);
    QFETCH(QString, action);
    QFETCH(int, code);
    QFETCH(bool, result);
    QFETCH(int, ok);
    QFETCH(int, errorNumber);
    QFETCH(int, callbacks);

    Step step;
    const std::unique_ptr<KT7Test::ScriptedCommand> command =
        action == QLatin1String("none") ? nullptr : scripted(FindCassette, action, code, QStringLiteral("scripted failure"));
    bool commandOk = true;
    bool okBefore = true;
    // Rows that leave ok alone seed it with true for even poll values and false for odd ones, so
    // both starting values are checked.
    if (ok == -1) {
        // Either value must survive untouched.
        commandOk = okBefore = (poll % 2 == 0);
    }
    KT7ErrorInfo error = earlierError();
    // Returns the row's poll value as the step exit state whenever the wrapper asks.
    const auto stopPoll = [poll] { return static_cast<Exit>(poll); };
    QCOMPARE(step.wrapper.executeCommand(commandOk, error, command.get(), QDeadlineTimer(0), stopPoll, step.callback()),
             result);
    QCOMPARE(commandOk, ok == -1 ? okBefore : ok == 1);
    QCOMPARE(error.number(), errorNumber);
    if (errorNumber == 13)
        compareError(error, QStringLiteral("XERA10-SF-0030"), 13, QStringLiteral("scripted failure"));
    else
        QCOMPARE(error.text(), QStringLiteral("before the call"));
    QCOMPARE(step.callbacks, callbacks);
    if (command) {
        // A command that ran was handed the wrapper's cancel object.
        const bool ran = ok != -1;
        QCOMPARE(command->workflowControl(), ran ? step.wrapper.getIpwStopper() : nullptr);
    }
}

void TestImageProcessingWrapper::ipmLookup_data()
{
    // "name:kind" files of the method folder, in the order written.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QStringList>("rois");
    QTest::addColumn<QString>("foundFile");
    QTest::addColumn<bool>("result");
    // A document handed over as text (as a card carries it) instead of files.
    QTest::addColumn<QString>("text");

    const QStringList lane2 {QStringLiteral("Lane2")};
    // In the first two rows a.ipm is picked whatever the write order, and a.ipm lacking the ROI
    // does not hand over to b.ipm.
    QTest::newRow("first of two files with one id")
        << QStringList {"b.ipm:X-lane1", "a.ipm:X"} << "X" << lane2 << "a.ipm" << true << "";
    QTest::newRow("first file wins even without the ROI")
        << QStringList {"a.ipm:X-lane1", "b.ipm:X"} << "X" << lane2 << "a.ipm" << false << "";
    QTest::newRow("wrong id") << QStringList {"a.ipm:X"} << "Y" << QStringList() << "" << false << "";
    // The file is found but Lane3 is not in it, so the result is false while the text is still
    // read.
    QTest::newRow("a missing ROI") << QStringList {"a.ipm:X"} << "X" << QStringList {"Lane1", "Lane3"} << "a.ipm"
                                   << false << "";
    QTest::newRow("no assay-area command") << QStringList {"a.ipm:no-area"} << "X" << QStringList() << "a.ipm"
                                           << false << "";
    // A changed checksum, an empty file or bytes after a zero byte make the file unusable, so no
    // path is reported.
    QTest::newRow("bad checksum") << QStringList {"a.ipm:bad-checksum"} << "X" << QStringList() << "" << false << "";
    QTest::newRow("empty file") << QStringList {"a.ipm:empty"} << "X" << QStringList() << "" << false << "";
    QTest::newRow("text after a zero byte") << QStringList {"a.ipm:zero"} << "X" << QStringList() << "" << false << "";
    // An oversized file is passed over and the next file with the id is used.
    QTest::newRow("oversized file") << QStringList {"a.ipm:oversized", "b.ipm:X-lane1"} << "X" << QStringList()
                                    << "b.ipm" << true << "";
    // Only .ipm files are searched.
    QTest::newRow("not an ipm file") << QStringList {"a.txt:X"} << "X" << QStringList() << "" << false << "";
    // An empty ROI list asks only for the id.
    QTest::newRow("empty ROI list with the right id") << QStringList {"a.ipm:X"} << "X" << QStringList() << "a.ipm"
                                                      << true << "";
    QTest::newRow("every ROI") << QStringList {"a.ipm:X"} << "X" << kBothLanes << "a.ipm" << true << "";
    // As text, the document with bytes after a zero byte is accepted, unlike the same bytes as a
    // file.
    QTest::newRow("text cut at a zero byte") << QStringList() << "X" << kBothLanes << "" << true << "zero";
    QTest::newRow("text with a bad checksum") << QStringList() << "X" << QStringList() << "" << false << "bad-checksum";
    QTest::newRow("text of another id") << QStringList() << "Y" << QStringList() << "" << false << "X";
    QTest::newRow("text without assay areas") << QStringList() << "X" << QStringList() << "" << false << "no-area";
    QTest::newRow("empty text") << QStringList() << "X" << QStringList() << "" << false << "empty";
}

void TestImageProcessingWrapper::ipmLookup()
{
    QFETCH(QStringList, files);
    QFETCH(QString, id);
    QFETCH(QStringList, rois);
    QFETCH(QString, foundFile);
    QFETCH(bool, result);
    QFETCH(QString, text);

    KT7Test::CameraBench bench;
    QVERIFY(bench.isValid());
    const QString folder = bench.settings().settingsDevice()->folderMethod();
    QVERIFY(QDir().mkpath(folder));
    QMap<QString, QByteArray> written;
    for (const QString& file : files) {
        const QString name = file.section(QLatin1Char(':'), 0, 0);
        written[name] = documentOf(file.section(QLatin1Char(':'), 1));
        // Written into the bench's method folder, where the expected paths say the wrapper
        // searches.
        QFile out(folder + QLatin1Char('/') + name);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QCOMPARE(out.write(written[name]), qint64(written[name].size()));
    }

    ImageProcessingWrapper wrapper;
    QStringList roiIds = rois;
    // Text rows check the document directly and skip the folder search.
    if (!text.isEmpty()) {
        const QByteArray document = documentOf(text);
        QCOMPARE(wrapper.testIpmMethodWithRoisAvailable(id, roiIds, QString::fromUtf8(document.constData(), document.size())),
                 result);
        // The ROI list passed by reference comes back unchanged in every row.
        QCOMPARE(roiIds, rois);
        return;
    }
    const QString path = wrapper.ipmMethodFile(id);
    QCOMPARE(path, foundFile.isEmpty() ? QString() : QDir(folder).absoluteFilePath(foundFile));
    // Stays as is unless a file was found; once found it holds that file's full bytes, even when
    // ROIs are missing.
    QString ipmText = QStringLiteral("unchanged");
    QCOMPARE(wrapper.readImpFromFile(id, roiIds, ipmText), result);
    QCOMPARE(ipmText, foundFile.isEmpty() ? QStringLiteral("unchanged") : QString::fromUtf8(written[foundFile]));
    QCOMPARE(roiIds, rois);
}

void TestImageProcessingWrapper::executeIpmGivesEachIpmItsCurvesAndTheImage()
{
    KT7Test::InstrumentBench bench(Simulation::CassetteScene::instrumentWithCassette());
    QVERIFY(bench.isValid());
    Step step;
    // Each curve is expected to hold as many values as the simulated lane is wide.
    const int laneWidth = Simulation::CassetteScene::instrumentWithCassette().lanes.front().rect.width;

    ImageProcessingWrapper::PeakCurveList curves;
    QByteArray png;
    // earlierError supplies error 77, which a successful run must leave in place.
    KT7ErrorInfo error = earlierError();
    QVERIFY(step.wrapper.executeIpm(ipmText(InstrumentIpm::cassette(QStringLiteral("A"), kBothLanes)), &curves, &png,
                                    error, step.poll(), step.callback()));
    QCOMPARE(roiIdsOf(curves), kBothLanes);
    for (const IdentifiablePeakCurves& roi : curves) {
        QCOMPARE(roi.peakCurves().size(), size_t(1));
        QCOMPARE(roi.peakCurves().front().values().size(), size_t(laneWidth));
    }
    // The PNG decodes to the full simulated frame, 2592 by 1944.
    QCOMPARE(decodedSize(png), cv::Size(2592, 1944));
    QCOMPARE(error.number(), 77);
    QCOMPARE(step.callbacks, 0);

    // The list holds the second IPM's curves only.
    png.clear();
    // png was cleared, so the size check shows this second call wrote a new image.
    QVERIFY(step.wrapper.executeIpm(ipmText(InstrumentIpm::cassette(QStringLiteral("B"), {QStringLiteral("Lane2")})),
                                    &curves, &png, error, step.poll(), step.callback()));
    QCOMPARE(roiIdsOf(curves), QStringList {QStringLiteral("Lane2")});
    QCOMPARE(decodedSize(png), cv::Size(2592, 1944));
    QCOMPARE(step.callbacks, 0);
    // Successful runs leave the stop flag at StepContinue.
    QCOMPARE(step.data.getStopMeasurement(), MeasurementSharedData::StepContinue);
}

void TestImageProcessingWrapper::executeIpmWithoutCurveList()
{
    KT7Test::InstrumentBench bench(Simulation::CassetteScene::instrumentWithCassette());
    QVERIFY(bench.isValid());
    Step step;
    QByteArray png;
    KT7ErrorInfo error = earlierError();
    // A null curve list is accepted and the image is still produced.
    QVERIFY(step.wrapper.executeIpm(ipmText(InstrumentIpm::cassette(QStringLiteral("A"), kBothLanes)), nullptr, &png,
                                    error, step.poll(), step.callback()));
    QCOMPARE(decodedSize(png), cv::Size(2592, 1944));
    QCOMPARE(step.callbacks, 0);
}

void TestImageProcessingWrapper::executeIpmWithoutImageFailsWith103()
{
    // Every command succeeds, but none captured an image to encode.
    KT7Test::CameraBench bench;
    QVERIFY(bench.isValid());
    Step step;
    ImageProcessingWrapper::PeakCurveList curves;
    QByteArray png("before");
    KT7ErrorInfo error = earlierError();
    // The only command lists the image processing methods, so no step takes an image.
    const QByteArray document = InstrumentIpm::document(
        QStringLiteral("L"), {KT7Test::serializedCommand(ListImageProcessingMethods, QJsonObject{{"V", "1.0.0"}})});
    QVERIFY(!step.wrapper.executeIpm(ipmText(document), &curves, &png, error, step.poll(), step.callback()));
    compareError(error, QStringLiteral("XERA10-SF-0005"), 103,
                 QStringLiteral("Image processing error: convert image to png failed"));
    QCOMPARE(step.callbacks, 1);
    QCOMPARE(step.data.getStopMeasurement(), MeasurementSharedData::StepError);
    // On this failure the buffer keeps its old bytes.
    QCOMPARE(png, QByteArray("before"));
}

void TestImageProcessingWrapper::executeIpmPassesTheFailingCommandsError()
{
    // The drawer not being home makes a command fail, and its error 3 is handed out.
    KT7Test::InstrumentBench bench(drawerNotHome());
    QVERIFY(bench.isValid());
    checkDrawer(bench);
    Step step;
    // Pre-sized to one entry, which the failed run leaves at one.
    ImageProcessingWrapper::PeakCurveList curves(1);
    QByteArray png;
    KT7ErrorInfo error = earlierError();
    QVERIFY(!step.wrapper.executeIpm(ipmText(InstrumentIpm::cassette(QStringLiteral("A"), kBothLanes)), &curves, &png,
                                     error, step.poll(), step.callback()));
    compareError(error, QStringLiteral("XERA10-SF-0030"), 3, QStringLiteral("Drawer is not completely inserted!"));
    QCOMPARE(step.callbacks, 1);
    QCOMPARE(curves.size(), size_t(1));
    // The frame taken is still handed out.
    QCOMPARE(decodedSize(png), cv::Size(2592, 1944));

    // A document that cannot be read leaves the handler's own record, and
    // with nothing captured no image and no second error.
    Step fresh;
    // Reset so the check below shows nothing was written.
    png = QByteArray("before");
    // Truncated JSON that cannot be parsed; a fresh Step starts its callback count at zero.
    QVERIFY(!fresh.wrapper.executeIpm(QStringLiteral("{\"SJC\": "), &curves, &png, error, fresh.poll(), fresh.callback()));
    compareError(error, QStringLiteral("XERA10-SF-0030_ImageProcessingWorkflow"), 2,
                 QStringLiteral("Generic Command Execution Error"));
    QCOMPARE(fresh.callbacks, 1);
    QCOMPARE(png, QByteArray("before"));
}

QTEST_GUILESS_MAIN(TestImageProcessingWrapper)
#include "tst_imageprocessingwrapper.moc"
