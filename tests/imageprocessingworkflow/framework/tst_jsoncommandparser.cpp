/*
 * Exercises JsonCommandParser on single items through deserializeJsonMessage and on whole
 * envelopes through parseCommands and parseCommandsFromFile, which fill the slots of an
 * ImageProcessingMethod. initTestCase registers ScriptedCommand factories once through
 * m_registration, and every later slot relies on those registrations and the versions given there.
 * Each case reads the outcome from the returned ParsedCommand or bool, from getErrorInfo's number
 * and text, and from the error lines that ProgramLogCapture catches. ScriptedCommand::liveCount
 * shows whether a created command was kept, handed over or deleted.
 */
#include <QtTest>

#include <QJsonDocument>
#include <QTemporaryDir>

#include "imageprocessingworkflow/framework/abstractcommand.h"
#include "imageprocessingworkflow/framework/imageprocessingmethod.h"
#include "imageprocessingworkflow/framework/jsoncommandparser.h"
#include "tests/support/programlogcapture.h"
#include "tests/support/workflow/commandregistration.h"
#include "tests/support/workflow/envelope.h"
#include "tests/support/workflow/scriptedcommand.h"

using namespace KT7ImgProcWorkflow;
using KT7Test::ScriptedCommand;
using KT7Test::serializedCommand;

namespace {

// Builds one serialized item whose instance carries the version "V" and a "Name" that
// ScriptedCommand reports back, so a test can tell which item ended in which slot; the version
// defaults to "1.0.0".
QString command(qint64 tag, const QString& name, const QString& version = QStringLiteral("1.0.0"))
{
    return serializedCommand(tag, QJsonObject{{"V", version}, {"Name", name}});
}

// Yields an empty string for a null pointer or for a command that is not a ScriptedCommand, so a
// name comparison fails instead of dereferencing null.
QString nameOf(const AbstractCommand* command)
{
    auto* scripted = qobject_cast<const ScriptedCommand*>(command);
    return scripted ? scripted->name() : QString();
}

} // namespace

class TestJsonCommandParser : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void tagsWithoutCommand_data();
    void tagsWithoutCommand();
    void unregisteredCommandTag();
    void refusedItems_data();
    void refusedItems();
    void acceptedCommandWithoutMethodBelongsToCaller();
    void refusedCommandCarriesItsError();
    void methodSlots();
    void secondOfAKindTakesTheSlot();
    void commandsWithoutSlotAreCheckedAndDropped();
    void refusedCaptureStaysInItsSlot();
    void documentErrors_data();
    void documentErrors();
    void ipmFiles();

private:
    // Holds the factories added in initTestCase for the whole run, so every test slot parses
    // against the same registered set.
    KT7Test::CommandRegistration m_registration;
};

void TestJsonCommandParser::initTestCase()
{
    // The version given here decides what the parser accepts: CaptureImage items with "2.0.0" pass
    // and "1.0.0" is refused with number 52; FindCassette likewise accepts "3.0.0" and refuses
    // "3.0".
    QVERIFY(m_registration.addScripted(CaptureImage, "2.0.0"));
    QVERIFY(m_registration.addScripted(FixedIntegrationTimeImageCapture));
    QVERIFY(m_registration.addScripted(CalculatePeakCurve));
    QVERIFY(m_registration.addScripted(FindCassette, "3.0.0"));
    QVERIFY(m_registration.addScripted(FindAssayArea));
    QVERIFY(m_registration.addScripted(FindBarcode));
    QVERIFY(m_registration.addScripted(CheckCassetteOrientation));
    QVERIFY(m_registration.addScripted(SaveImageProcessingMethod));
    QVERIFY(m_registration.addScripted(ListImageProcessingMethods));
    // Tags without command class cannot be given one.
    for (int tag : {12, 13, 14, 18, 19, 36, -1})
        QVERIFY(!CommandRegistry::instance().registerCommand(static_cast<CommandTypes>(tag),
                                                             [] { return new ScriptedCommand(CaptureImage); }));
}

void TestJsonCommandParser::tagsWithoutCommand_data()
{
    QTest::addColumn<qint64>("tag");
    for (qint64 tag : {12, 13, 14, 18, 19, 36, -1})
        QTest::newRow(qPrintable(QString::number(tag))) << tag;
    // INT_MAX + 1 is 2147483648, which does not fit an int, and the expected message must still
    // show that full number.
    QTest::newRow("beyond int") << qint64(1) + std::numeric_limits<int>::max();
    // 4294967296 is 2^32, whose low 32 bits are all zero; the expected text carries 4294967296, so
    // the tag must reach the message without being narrowed to 0.
    QTest::newRow("int wrapping to 0") << qint64(4294967296);
}

void TestJsonCommandParser::tagsWithoutCommand()
{
    QFETCH(qint64, tag);
    KT7Test::ProgramLogCapture log;
    JsonCommandParser parser;
    ImageProcessingMethod method;
    const ParsedCommand parsed = parser.deserializeJsonMessage(command(tag, "x").toUtf8(), &method);
    QVERIFY(!parsed.command);
    QVERIFY(!parsed.accepted);
    const QString text = QStringLiteral("Json Command not %1 not implemented").arg(tag);
    // Number 51 with the not-implemented text is the answer for a tag that has no command class,
    // and the same text is logged exactly once.
    QCOMPARE(parser.getErrorInfo().number(), 51);
    QCOMPARE(parser.getErrorInfo().text(), text);
    QCOMPARE(parser.getErrorInfo().moduleId(), QStringLiteral("XERA10-SF-0030_ImageProcessingWorkflow"));
    QCOMPARE(log.errors(), QStringList{text});
    QVERIFY(!method.captureCommand());
}

void TestJsonCommandParser::unregisteredCommandTag()
{
    // Tag 10 names a command class that no library has registered here.
    JsonCommandParser parser;
    QVERIFY(!parser.deserializeJsonMessage(command(SetGrayValueTarget, "x").toUtf8(), nullptr).command);
    QCOMPARE(parser.getErrorInfo().number(), 51);
    QCOMPARE(parser.getErrorInfo().text(), QStringLiteral("Json Command not 10 not implemented"));
}

void TestJsonCommandParser::refusedItems_data()
{
    QTest::addColumn<QByteArray>("item");
    QTest::addColumn<QString>("logLine");
    // Rows move from an item that is not JSON, through a missing or unreadable Tag and a missing
    // or empty JI, to a JI whose text is not JSON; each stage logs its own prefix.
    QTest::newRow("not JSON") << QByteArray("{\"Tag\":") << "JsonCommandParser: Could not parse json command for serializedJsonDocumentInstance: ";
    QTest::newRow("no Tag") << QByteArray("{\"JI\":\"{}\"}") << "SerializedJsonInstance: Could not read 'Tag' property!";
    QTest::newRow("Tag unreadable") << QByteArray("{\"Tag\":\"two\",\"JI\":\"{}\"}") << "SerializedJsonInstance: Could not parse 'Tag' property!";
    QTest::newRow("no JI") << QByteArray("{\"Tag\":2}") << "SerializedJsonInstance: Could not read 'JI' property!";
    QTest::newRow("empty JI") << QByteArray("{\"Tag\":2,\"JI\":\"\"}") << "SerializedJsonInstance: jsonInstance size is invalid!";
    QTest::newRow("JI not JSON") << QByteArray("{\"Tag\":2,\"JI\":\"{V\"}") << "JsonCommandParser: Could not parse json command for jsonInstanceDocument: ";
    // A bare number and an array fail at different stages: the number fails the document parse,
    // while the array parses and then has no Tag to read.
    QTest::newRow("a number item") << QByteArray("7") << "JsonCommandParser: Could not parse json command for serializedJsonDocumentInstance: ";
    QTest::newRow("an array item") << QByteArray("[1]") << "SerializedJsonInstance: Could not read 'Tag' property!";
}

void TestJsonCommandParser::refusedItems()
{
    QFETCH(QByteArray, item);
    QFETCH(QString, logLine);
    KT7Test::ProgramLogCapture log;
    JsonCommandParser parser;
    const ParsedCommand parsed = parser.deserializeJsonMessage(item, nullptr);
    QVERIFY(!parsed.command);
    QVERIFY(!parsed.accepted);
    // Every malformed item yields number 1, the same number seen after a successful parse, so here
    // only the log line tells the stages apart.
    QCOMPARE(parser.getErrorInfo().number(), 1);
    QCOMPARE(log.errors().size(), 1);
    // Only the start of the log line is fixed, since the rest may carry parse detail; the full
    // line is printed if the check fails.
    QVERIFY2(log.errors().first().startsWith(logLine), qPrintable(log.errors().first()));
}

void TestJsonCommandParser::acceptedCommandWithoutMethodBelongsToCaller()
{
    // Taken before the scope, so the check after it shows that every command created inside was
    // deleted.
    const int live = ScriptedCommand::liveCount();
    {
        JsonCommandParser parser;
        const ParsedCommand parsed =
            parser.deserializeJsonMessage(serializedCommand(3, QJsonObject{{"V", "1.0.0"}, {"Name", "area"}}).toUtf8(), nullptr);
        QVERIFY(parsed.accepted);
        // With no method to take it, the accepted command is held by parsed.owned, and command
        // points at the same object.
        QCOMPARE(parsed.owned.get(), parsed.command);
        QCOMPARE(nameOf(parsed.command), QStringLiteral("area"));
        // It has no QObject parent, so its lifetime rests on owned; the live count after the scope
        // confirms it was deleted.
        QVERIFY(!parsed.command->parent());
        // "Tag" as text names the command as well.
        QVERIFY(parser.deserializeJsonMessage("{\"Tag\":\"3\",\"JI\":\"{\\\"V\\\":\\\"1.0.0\\\"}\"}", nullptr).accepted);
    }
    QCOMPARE(ScriptedCommand::liveCount(), live);
}

void TestJsonCommandParser::refusedCommandCarriesItsError()
{
    JsonCommandParser parser;
    // "3.0" differs from the "3.0.0" that FindCassette was registered with, so the command is
    // created but refused.
    const ParsedCommand parsed = parser.deserializeJsonMessage(command(FindCassette, "c", "3.0").toUtf8(), nullptr);
    QVERIFY(parsed.command);
    QVERIFY(!parsed.accepted);
    // A refused command is still handed over through owned, so the caller can read its error
    // before it is deleted.
    QVERIFY(parsed.owned);
    QCOMPARE(parser.getErrorInfo().number(), 52);
    // The parser's error text is the command's own message rather than a fixed string.
    QCOMPARE(parser.getErrorInfo().text(), parsed.command->errorMessage());
}

void TestJsonCommandParser::methodSlots()
{
    // One item for each of the six slots the method exposes, each with the version its
    // registration accepts.
    const QStringList commands{command(CaptureImage, "capture", "2.0.0"), command(FindCassette, "cassette", "3.0.0"),
                               command(FindAssayArea, "area"), command(CalculatePeakCurve, "curve"),
                               command(FindBarcode, "barcode"), command(CheckCassetteOrientation, "orientation")};
    ImageProcessingMethod method;
    JsonCommandParser parser;
    QVERIFY(parser.parseCommands(KT7Test::envelope(commands, "IPM-7"), &method));
    QCOMPARE(method.id(), QStringLiteral("IPM-7"));
    QCOMPARE(nameOf(method.captureCommand()), QStringLiteral("capture"));
    QCOMPARE(nameOf(method.findCassetteCommand()), QStringLiteral("cassette"));
    QCOMPARE(nameOf(method.findAssayAreaCommand()), QStringLiteral("area"));
    QCOMPARE(nameOf(method.calculatePeakCurveCommand()), QStringLiteral("curve"));
    QCOMPARE(nameOf(method.findBarcodeCommand()), QStringLiteral("barcode"));
    QCOMPARE(nameOf(method.checkCassetteOrientationCommand()), QStringLiteral("orientation"));
    // After a fully successful parse the parser reports number 1 with empty text.
    QCOMPARE(parser.getErrorInfo().number(), 1);
    QCOMPARE(parser.getErrorInfo().text(), QString());
}

void TestJsonCommandParser::secondOfAKindTakesTheSlot()
{
    const int live = ScriptedCommand::liveCount();
    {
        ImageProcessingMethod method;
        JsonCommandParser parser;
        QVERIFY(parser.parseCommands(KT7Test::envelope({command(FindCassette, "first", "3.0.0"),
                                                        command(FixedIntegrationTimeImageCapture, "fixed"),
                                                        command(FindCassette, "second", "3.0.0")}),
                                     &method));
        // When two items fill the same slot, the later one wins.
        QCOMPARE(nameOf(method.findCassetteCommand()), QStringLiteral("second"));
        QCOMPARE(nameOf(method.captureCommand()), QStringLiteral("fixed"));
        // Three commands were created but two remain: the first FindCassette was deleted when the
        // second replaced it.
        QCOMPARE(ScriptedCommand::liveCount(), live + 2);

        // A second envelope parsed into the same method replaces the capture slot again, so both
        // capture kinds share that one slot.
        QVERIFY(parser.parseCommands(KT7Test::envelope({command(CaptureImage, "capture", "2.0.0")}), &method));
        QCOMPARE(nameOf(method.captureCommand()), QStringLiteral("capture"));
    }
    // Leaving the scope deletes the method and with it every command it holds.
    QCOMPARE(ScriptedCommand::liveCount(), live);
}

void TestJsonCommandParser::commandsWithoutSlotAreCheckedAndDropped()
{
    const int live = ScriptedCommand::liveCount();
    ImageProcessingMethod method;
    JsonCommandParser parser;
    QVERIFY(parser.parseCommands(KT7Test::envelope({command(SaveImageProcessingMethod, "save"),
                                                    command(ListImageProcessingMethods, "list"),
                                                    command(FindAssayArea, "area")}),
                                 &method));
    // Of three created commands only the area one survives; Save and List have no slot and are
    // freed after their check.
    QCOMPARE(ScriptedCommand::liveCount(), live + 1);
    QCOMPARE(nameOf(method.findAssayAreaCommand()), QStringLiteral("area"));

    // A slot-less command is still checked.
    QVERIFY(!parser.parseCommands(KT7Test::envelope({command(SaveImageProcessingMethod, "save", "2.0.0")}), &method));
    QCOMPARE(parser.getErrorInfo().number(), 52);
}

void TestJsonCommandParser::refusedCaptureStaysInItsSlot()
{
    ImageProcessingMethod method;
    JsonCommandParser parser;
    QVERIFY(!parser.parseCommands(KT7Test::envelope({command(CaptureImage, "old capture", "1.0.0"),
                                                     command(FindCassette, "never read", "3.0.0")}),
                                  &method));
    QCOMPARE(parser.getErrorInfo().number(), 52);
    QCOMPARE(parser.getErrorInfo().text(),
             QStringLiteral("Command versions are incompatible! Please update the instrument or studio software!"));
    // The refused capture command still lands in its slot and carries error code 52, so a caller
    // can see why it failed.
    QVERIFY(method.captureCommand());
    QCOMPARE(method.captureCommand()->errorCode(), 52);
    // Parsing stops at the refused item, so the FindCassette item after it leaves its slot empty.
    QVERIFY(!method.findCassetteCommand());
}

void TestJsonCommandParser::documentErrors_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<int>("code");
    const QString capture = command(CaptureImage, "c", "2.0.0");
    QByteArray wrongChecksum = KT7Test::envelope({capture});
    // Inserting 1 right after "C": prefixes the checksum with a digit, so a sum of 345 would
    // become 1345 and no longer match.
    wrongChecksum.replace("\"C\":", "\"C\":1");
    // Failures of the envelope itself, including an item that is not JSON, give number 50 with
    // "Could not parse IPM!", while an unimplemented tag keeps its own number 51.
    QTest::newRow("not JSON") << QByteArray("{") << 50;
    // An empty SJC list counts as a bad envelope even with a checksum of 0.
    QTest::newRow("empty list") << QByteArray("{\"SJC\":[],\"ID\":\"x\",\"C\":0}") << 50;
    QTest::newRow("wrong checksum") << wrongChecksum << 50;
    QTest::newRow("item not JSON") << KT7Test::envelope({QStringLiteral("{")}) << 50;
    QTest::newRow("tag without command") << KT7Test::envelope({command(13, "x")}) << 51;
}

void TestJsonCommandParser::documentErrors()
{
    QFETCH(QByteArray, document);
    QFETCH(int, code);
    ImageProcessingMethod method;
    JsonCommandParser parser;
    QVERIFY(!parser.parseCommands(document, &method));
    QCOMPARE(parser.getErrorInfo().number(), code);
    if (code == 50)
        QCOMPARE(parser.getErrorInfo().text(), QStringLiteral("Could not parse IPM!"));
    // Even a valid envelope is refused when no method is given.
    QVERIFY(!parser.parseCommands(KT7Test::envelope({command(CaptureImage, "c", "2.0.0")}), nullptr));
}

void TestJsonCommandParser::ipmFiles()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString missing = dir.filePath("missing.ipm");
    ImageProcessingMethod method;
    JsonCommandParser parser;
    QVERIFY(!parser.parseCommandsFromFile(missing, &method));
    // A file that cannot be opened gives number 32 and a text naming its path.
    QCOMPARE(parser.getErrorInfo().number(), 32);
    QCOMPARE(parser.getErrorInfo().text(), QStringLiteral("JsonCommandParser: Could not open ipm file %1").arg(missing));

    const QByteArray document = KT7Test::envelope({command(FindCassette, "cassette", "3.0.0")}, "from-file");
    QFile good(dir.filePath("good.ipm"));
    QVERIFY(good.open(QIODevice::WriteOnly) && good.write(document) == document.size());
    good.close();
    // The same parser succeeds after the failed open, and the envelope id read from the file
    // becomes the method id.
    QVERIFY(parser.parseCommandsFromFile(good.fileName(), &method));
    QCOMPARE(method.id(), QStringLiteral("from-file"));

    // Pad a valid document with whitespace beyond 1 MiB: not read at all.
    QFile large(dir.filePath("large.ipm"));
    QVERIFY(large.open(QIODevice::WriteOnly));
    QVERIFY(large.write(document + QByteArray(JsonCommandParser::MaxIpmFileSize, ' ')) > 0);
    large.close();
    QVERIFY(!parser.parseCommandsFromFile(large.fileName(), &method));
    // An oversized file gets the same number 32 as a missing one.
    QCOMPARE(parser.getErrorInfo().number(), 32);
}

QTEST_GUILESS_MAIN(TestJsonCommandParser)
#include "tst_jsoncommandparser.moc"
