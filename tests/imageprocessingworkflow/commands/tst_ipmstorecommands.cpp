/*
 * Sends the save, list, get and delete IPM commands through KT7Test::exchange against one
 * simulated camera bench, and checks both the JSON replies and what ends up in the method folder
 * on disk. initTestCase builds the bench and reads the method folder from its settings. init
 * empties and recreates that folder before every case, so each case starts with no files. Helpers
 * build an IPM document with a matching envelope checksum, wrap it into requests and read reply
 * arrays back as string lists. Cases cover byte-exact storage, malformed requests, IDs that cannot
 * become file names, failed writes, listing order and filtering, lookup by the ID inside a file,
 * unreadable files, and repeated or very many IDs.
 */
#include <QtTest>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>

#include "camera/imageprocessingworkflowerrors.h"
#include "common/kt7settings.h"
#include "common/settingsdevice.h"
#include "imageprocessingworkflow/framework/commandtypes.h"
#include "tests/support/inifiletext.h"
#include "tests/support/programlogcapture.h"
#include "tests/support/refusedwrites.h"
#include "tests/support/simcamera/camerabench.h"
#include "tests/support/workflow/commandexchange.h"
#include "tests/support/workflow/envelope.h"

using namespace KT7ImgProcWorkflow;
using KT7Test::CommandAnswer;

namespace {

// An IPM as a studio writes it: indented, its keys in its own order, so that
// any reformatting on the way to the file shows.
QByteArray ipmDocument(const QString& id, const QString& step = QStringLiteral("capture"))
{
    // The document holds a single capture command whose name is the step, so two documents for the
    // same ID differ in content.
    const QStringList commands{KT7Test::serializedCommand(CaptureImage, {{"V", "2.0.0"}, {"Name", step}})};
    // Serialises the ID as a one-element JSON array and strips the brackets, which leaves a quoted
    // and escaped JSON string: "A" becomes ["A"] and then "A" with its quotes. IDs such as "a\nb"
    // come out escaped this way.
    const QByteArray idJson = QJsonDocument(QJsonArray{id}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    const QByteArray commandsJson = QJsonDocument(QJsonArray::fromStringList(commands)).toJson(QJsonDocument::Compact);
    // The checksum is computed by envelopeChecksum from the same commands and ID, so the document
    // passes the store's check unless a test edits it afterwards.
    return "{\n    \"ID\": " + idJson + ",\n    \"C\": " + QByteArray::number(KT7Test::envelopeChecksum(commands, id))
        + ",\n    \"SJC\":  " + commandsJson + "\n}\n";
}

// The IPM field carries whatever value is given, under request version "1.0.0".
CommandAnswer save(const QJsonValue& ipm)
{
    return KT7Test::exchange(SaveImageProcessingMethod, {{"V", "1.0.0"}, {"IPM", ipm}});
}

// The document travels as a JSON string holding its text, not as a nested object; the "IPM as an
// object" row shows that the object form is refused.
CommandAnswer save(const QByteArray& ipm)
{
    return save(QJsonValue(QString::fromUtf8(ipm)));
}

CommandAnswer list()
{
    return KT7Test::exchange(ListImageProcessingMethods, {{"V", "1.0.0"}});
}

// Get and delete share this request shape: a version and an IpmIDs array.
CommandAnswer request(CommandTypes tag, const QStringList& ids)
{
    return KT7Test::exchange(tag, {{"V", "1.0.0"}, {"IpmIDs", QJsonArray::fromStringList(ids)}});
}

// Reads a reply array as texts. A value that is not an array gives an empty list, and non-string
// elements become empty strings.
QStringList strings(const QJsonValue& array)
{
    QStringList texts;
    for (const QJsonValue& value : array.toArray())
        texts << value.toString();
    return texts;
}

} // namespace

class TestIpmStoreCommands : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void savedFileHoldsTheSentBytes();
    void refusedSaveRequests_data();
    void refusedSaveRequests();
    void idsThatCannotNameAFile_data();
    void idsThatCannotNameAFile();
    void failedSaveKeepsTheOldFile_data();
    void failedSaveKeepsTheOldFile();
    void missingFolderIsNotCreated();
    void listsAbsentAndEmptyFolders();
    void listsInFileNameOrderWithoutHiddenOrUnreadableFiles();
    void idInsideTheFileCounts();
    void deleteAndGetOfUnknownIds();
    void unreadableFilesAreReportedPerRequestedId_data();
    void unreadableFilesAreReportedPerRequestedId();
    void sameIdTwice();
    void idsOfAWholeMessage_data();
    void idsOfAWholeMessage();
    void refusedLookupRequests_data();
    void refusedLookupRequests();

private:
    void writeMethod(const QString& fileName, const QByteArray& content);
    QStringList methodFiles() const;

    // One bench for the whole run, created in initTestCase and released in cleanupTestCase.
    std::unique_ptr<KT7Test::CameraBench> m_bench;
    QString m_folder;
};

void TestIpmStoreCommands::initTestCase()
{
    // One bench for every case: the commands touch nothing but the method
    // folder, and init() gives each case an empty one.
    m_bench.reset(new KT7Test::CameraBench);
    QVERIFY(m_bench->isValid());
    m_folder = m_bench->settings().settingsDevice()->folderMethod();
    // The folder must lie inside the bench's root, so the recursive removal in init never reaches
    // outside the bench.
    QVERIFY(m_folder.startsWith(m_bench->root().root()));
}

void TestIpmStoreCommands::init()
{
    // removeRecursively also succeeds when the folder is already gone, as it is after
    // missingFolderIsNotCreated or listsAbsentAndEmptyFolders.
    QVERIFY(QDir(m_folder).removeRecursively());
    QVERIFY(QDir().mkpath(m_folder));
}

void TestIpmStoreCommands::cleanupTestCase()
{
    m_bench.reset();
}

void TestIpmStoreCommands::writeMethod(const QString& fileName, const QByteArray& content)
{
    // Writes raw bytes past the store, to plant files the commands must cope with. A failing
    // QVERIFY here returns only from this helper, so the calling case records the failure but
    // keeps running.
    QVERIFY(KT7Test::writeTextFile(m_folder + QLatin1Char('/') + fileName, content));
}

QStringList TestIpmStoreCommands::methodFiles() const
{
    // Includes hidden files and sorts by name, so a hidden or temporary file left by a save shows
    // up in comparisons. Directories are not listed.
    return QDir(m_folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Saves twice under one non-ASCII ID. The second save must overwrite the first in a file named
// after the ID, keep the sent bytes exactly, and then be listed and returned as that same text.
void TestIpmStoreCommands::savedFileHoldsTheSentBytes()
{
    const QString id = QStringLiteral("Methode Ä-1");
    const QByteArray first = ipmDocument(id, "first");
    const QByteArray second = ipmDocument(id, "second");

    CommandAnswer answer = save(first);
    QCOMPARE(answer.type, 0);
    QCOMPARE(answer.tag, int(SaveImageProcessingMethod));
    // The reply carries version 1 as a number, although the request sent "1.0.0".
    QCOMPARE(answer.reply, (QJsonObject{{"V", 1}, {"Success", true}}));
    QCOMPARE(save(second).type, 0);

    QCOMPARE(methodFiles(), QStringList{id + ".ipm"});
    // Byte equality proves that the indentation, key order and spacing built by ipmDocument were
    // not reformatted on the way to the file.
    QCOMPARE(KT7Test::readTextFile(m_folder + "/" + id + ".ipm"), second);
    QCOMPARE(strings(list().reply.value("IpmIDs")), QStringList{id});
    answer = request(GetIPMs, {id});
    QCOMPARE(answer.type, 0);
    QCOMPARE(answer.tag, int(GetIPMs));
    QCOMPARE(answer.reply, (QJsonObject{{"V", 1}, {"IPMs", QJsonArray{QString::fromUtf8(second)}},
                                        {"ErrorMessages", QJsonArray()}, {"Success", true}}));
}

void TestIpmStoreCommands::refusedSaveRequests_data()
{
    QTest::addColumn<QJsonObject>("requestObject");
    // Built for ID "A", then its ID is changed to "B", so the stored checksum no longer matches
    // the content.
    QByteArray wrongChecksum = ipmDocument("A");
    wrongChecksum.replace("\"ID\": \"A\"", "\"ID\": \"B\"");

    QTest::newRow("IPM as an object")
        << QJsonObject{{"V", "1.0.0"}, {"IPM", QJsonDocument::fromJson(ipmDocument("A")).object()}};
    QTest::newRow("IPM missing") << QJsonObject{{"V", "1.0.0"}};
    // Cut off inside the first key, so it is not valid JSON.
    QTest::newRow("IPM not JSON") << QJsonObject{{"V", "1.0.0"}, {"IPM", "{\"SJC\""}};
    QTest::newRow("IPM an array") << QJsonObject{{"V", "1.0.0"}, {"IPM", "[1]"}};
    QTest::newRow("wrong checksum") << QJsonObject{{"V", "1.0.0"}, {"IPM", QString::fromUtf8(wrongChecksum)}};
    // A version of "1.0" is refused where "1.0.0" is accepted.
    QTest::newRow("wrong version") << QJsonObject{{"V", "1.0"}, {"IPM", QString::fromUtf8(ipmDocument("A"))}};
}

void TestIpmStoreCommands::refusedSaveRequests()
{
    QFETCH(QJsonObject, requestObject);
    KT7Test::ProgramLogCapture log;
    QVERIFY(KT7Test::exchange(SaveImageProcessingMethod, requestObject).refused());
    // No refused request may leave any file behind, hidden or not.
    QCOMPARE(methodFiles(), QStringList());
}

void TestIpmStoreCommands::idsThatCannotNameAFile_data()
{
    QTest::addColumn<QString>("id");
    QTest::newRow("parent path") << "../x";
    QTest::newRow("separator") << "a/b";
    QTest::newRow("backslash") << "a\\b";
    QTest::newRow("empty") << "";
    QTest::newRow("dot") << ".";
    QTest::newRow("dot dot") << "..";
    QTest::newRow("hidden") << ".hidden";
    QTest::newRow("line break") << "a\nb";
    QTest::newRow("zero character") << QString("a") + QChar(0) + "b";
    QTest::newRow("300 letters") << QString(300, QLatin1Char('x'));
    // This is 199 'x' plus one character that takes two bytes in UTF-8: 200 characters but 201
    // bytes. It must be refused even so, which shows that the encoded length is what counts.
    QTest::newRow("201 bytes") << QString(199, QLatin1Char('x')) + QChar(0xE4);
}

void TestIpmStoreCommands::idsThatCannotNameAFile()
{
    QFETCH(QString, id);
    writeMethod("kept.ipm", ipmDocument("kept"));
    // A snapshot of the whole bench tree, so an ID such as "../x" may not create a file even
    // outside the method folder.
    const QMap<QString, QByteArray> before = m_bench->root().tree();
    KT7Test::ProgramLogCapture log;

    const CommandAnswer answer = save(ipmDocument(id));
    // Every bad ID gets the same type 21 error reply, with IpmNotSaved and a fixed message, rather
    // than a refusal of the request.
    QCOMPARE(answer.type, 21);
    QCOMPARE(answer.errorCode(), int(IpmNotSaved));
    QCOMPARE(answer.reply.value("ErrorMessage").toString(), QStringLiteral("Could not save IPM"));
    QCOMPARE(m_bench->root().tree(), before);
}

void TestIpmStoreCommands::failedSaveKeepsTheOldFile_data()
{
    QTest::addColumn<bool>("refuseWrites");
    QTest::addColumn<int>("padding");
    // Writes are refused while the save runs.
    QTest::newRow("refused write") << true << 0;
    // The store could not read it back.
    QTest::newRow("above 1 MiB") << false << 1024 * 1024;
}

void TestIpmStoreCommands::failedSaveKeepsTheOldFile()
{
    QFETCH(bool, refuseWrites);
    QFETCH(int, padding);
    const QByteArray old = ipmDocument("A", "old");
    writeMethod("A.ipm", old);
    // In the "above 1 MiB" row the document is padded with 1024 * 1024 spaces, which puts it past
    // the size the store accepts.
    const QByteArray document = ipmDocument("A", "new") + QByteArray(padding, ' ');
    KT7Test::ProgramLogCapture log;
    CommandAnswer answer;
    {
        // The scope ends RefusedWrites right after the save, so the checks below can read the
        // folder again. The pointer is null in rows that do not refuse writes.
        std::unique_ptr<KT7Test::RefusedWrites> refused(refuseWrites ? new KT7Test::RefusedWrites : nullptr);
        QVERIFY(!refused || refused->isValid());
        answer = save(document);
    }
    QCOMPARE(answer.type, 21);
    QCOMPARE(answer.errorCode(), int(IpmNotSaved));
    // Only A.ipm remains with its old bytes: a failed save leaves neither a partial replacement
    // nor a second file.
    QCOMPARE(methodFiles(), QStringList{"A.ipm"});
    QCOMPARE(KT7Test::readTextFile(m_folder + "/A.ipm"), old);
}

void TestIpmStoreCommands::missingFolderIsNotCreated()
{
    QVERIFY(QDir(m_folder).removeRecursively());
    KT7Test::ProgramLogCapture log;
    // The folder was removed above, and the save must fail rather than create it.
    QCOMPARE(save(ipmDocument("A")).errorCode(), int(IpmNotSaved));
    QVERIFY(!QFileInfo::exists(m_folder));
    // The first error logged during the save must be the failed file open. The join of all errors
    // is printed when this check fails.
    QVERIFY2(log.errors().first().startsWith("Unable to open file"), qPrintable(log.errors().join('\n')));
}

void TestIpmStoreCommands::listsAbsentAndEmptyFolders()
{
    CommandAnswer answer = list();
    QCOMPARE(answer.type, 0);
    QCOMPARE(answer.tag, int(ListImageProcessingMethods));
    // An existing but empty folder and a missing folder both answer with an empty IpmIDs array,
    // not an error.
    QCOMPARE(answer.reply, (QJsonObject{{"V", 1}, {"IpmIDs", QJsonArray()}}));
    QVERIFY(QDir(m_folder).removeRecursively());
    QCOMPARE(list().reply, (QJsonObject{{"V", 1}, {"IpmIDs", QJsonArray()}}));
}

void TestIpmStoreCommands::listsInFileNameOrderWithoutHiddenOrUnreadableFiles()
{
    // Files are written in the order c, a, b with the IDs third, first, second. The reply must
    // follow the file names a, b, c, not the write order.
    writeMethod("c.ipm", ipmDocument("third"));
    writeMethod("a.ipm", ipmDocument("first"));
    writeMethod("b.ipm", ipmDocument("second"));
    // The hidden file, the broken JSON, the other extension, the file over 1 MiB and the dir.ipm
    // directory must all be left out of the list.
    writeMethod(".h.ipm", ipmDocument("hidden"));
    writeMethod("broken.ipm", "{\"SJC\":");
    writeMethod("other.txt", ipmDocument("text"));
    writeMethod("large.ipm", ipmDocument("large") + QByteArray(1024 * 1024, ' '));
    QVERIFY(QDir(m_folder).mkdir("dir.ipm"));
    KT7Test::ProgramLogCapture log;
    QCOMPARE(strings(list().reply.value("IpmIDs")), (QStringList{"first", "second", "third"}));
}

void TestIpmStoreCommands::idInsideTheFileCounts()
{
    // Stored under the file name other.ipm but with the ID "A" inside, which list and get must
    // report.
    const QByteArray stored = ipmDocument("A", "stored under another name");
    writeMethod("other.ipm", stored);
    QCOMPARE(strings(list().reply.value("IpmIDs")), QStringList{"A"});
    QCOMPARE(strings(request(GetIPMs, {"A"}).reply.value("IPMs")), QStringList{QString::fromUtf8(stored)});

    // A new save leaves no older version for the measurement's lookup to pick.
    QCOMPARE(save(ipmDocument("A", "new")).type, 0);
    // Saving ID "A" replaced other.ipm with A.ipm instead of adding a second file that holds the
    // same ID.
    QCOMPARE(methodFiles(), QStringList{"A.ipm"});
    QCOMPARE(strings(list().reply.value("IpmIDs")), QStringList{"A"});

    // The old file is planted again beside A.ipm, so two files now hold ID "A".
    writeMethod("other.ipm", stored);
    const CommandAnswer answer = request(DeleteImageProcessingMethods, {"A"});
    QCOMPARE(answer.type, 0);
    QCOMPARE(answer.tag, int(DeleteImageProcessingMethods));
    QCOMPARE(answer.reply, (QJsonObject{{"V", 1}, {"ErrorMessages", QJsonArray()}, {"Success", true}}));
    // A delete of "A" removed both files whose content carries that ID.
    QCOMPARE(methodFiles(), QStringList());
}

void TestIpmStoreCommands::deleteAndGetOfUnknownIds()
{
    writeMethod("A.ipm", ipmDocument("A"));
    // Unknown IDs are not errors. "a" does not match the file holding "A", so the lookup is
    // case-sensitive and A.ipm survives.
    QCOMPARE(request(DeleteImageProcessingMethods, {"B", "a"}).reply,
             (QJsonObject{{"V", 1}, {"ErrorMessages", QJsonArray()}, {"Success", true}}));
    QCOMPARE(request(GetIPMs, {"B"}).reply,
             (QJsonObject{{"V", 1}, {"IPMs", QJsonArray()}, {"ErrorMessages", QJsonArray()}, {"Success", true}}));
    QCOMPARE(methodFiles(), QStringList{"A.ipm"});
}

// Three kinds of file the store cannot take an ID from: bytes that are not JSON, a checksum that
// does not match, and a valid document padded past 1 MiB.
void TestIpmStoreCommands::unreadableFilesAreReportedPerRequestedId_data()
{
    QTest::addColumn<QByteArray>("unreadable");
    QByteArray wrongChecksum = ipmDocument("X");
    wrongChecksum.replace("\"ID\": \"X\"", "\"ID\": \"Y\"");
    QTest::newRow("not JSON") << QByteArray("\x89PNG garbage");
    QTest::newRow("wrong checksum") << wrongChecksum;
    QTest::newRow("above 1 MiB") << ipmDocument("A") + QByteArray(1024 * 1024, ' ');
}

void TestIpmStoreCommands::unreadableFilesAreReportedPerRequestedId()
{
    QFETCH(QByteArray, unreadable);
    writeMethod("A.ipm", ipmDocument("A"));
    writeMethod("B.ipm", ipmDocument("B"));
    writeMethod("bad.ipm", unreadable);
    // Messages name the file by its absolute path.
    const QString badPath = QFileInfo(m_folder + "/bad.ipm").absoluteFilePath();
    KT7Test::ProgramLogCapture log;

    CommandAnswer answer = request(GetIPMs, {"A", "B"});
    QCOMPARE(answer.type, 0);
    const QString getMessage = "GetIPMsCommand: Could not retrieve IPM ID from file " + badPath;
    // The bad file is reported once per requested ID: two IDs give two identical messages, each
    // also logged as a warning.
    QCOMPARE(strings(answer.reply.value("ErrorMessages")), (QStringList{getMessage, getMessage}));
    QCOMPARE(answer.reply.value("Success"), QJsonValue(false));
    QCOMPARE(log.lines("warning"), (QStringList{getMessage, getMessage}));
    // Success is false, yet both readable methods are still returned.
    QCOMPARE(strings(answer.reply.value("IPMs")),
             (QStringList{QString::fromUtf8(ipmDocument("A")), QString::fromUtf8(ipmDocument("B"))}));

    answer = request(DeleteImageProcessingMethods, {"A", "B"});
    QCOMPARE(answer.type, 0);
    const QString deleteMessage = "DeleteImageProcessingMethodCommand: Could not retrieve IPM ID from file " + badPath;
    QCOMPARE(strings(answer.reply.value("ErrorMessages")), (QStringList{deleteMessage, deleteMessage}));
    QCOMPARE(answer.reply.value("Success"), QJsonValue(false));
    // Delete reports the same per-ID messages under its own prefix, removes A and B, and leaves
    // the unreadable file in place.
    QCOMPARE(methodFiles(), QStringList{"bad.ipm"});
}

void TestIpmStoreCommands::sameIdTwice()
{
    const QByteArray document = ipmDocument("A");
    writeMethod("A.ipm", document);
    // Answered once: a request cannot multiply the reply.
    QCOMPARE(strings(request(GetIPMs, {"A", "A", "A"}).reply.value("IPMs")), QStringList{QString::fromUtf8(document)});
    // Deleting the same ID twice gives no error for the second, already removed file.
    QCOMPARE(request(DeleteImageProcessingMethods, {"A", "A"}).reply,
             (QJsonObject{{"V", 1}, {"ErrorMessages", QJsonArray()}, {"Success", true}}));
    QCOMPARE(methodFiles(), QStringList());
}

void TestIpmStoreCommands::idsOfAWholeMessage_data()
{
    QTest::addColumn<int>("tag");
    QTest::newRow("get") << int(GetIPMs);
    QTest::newRow("delete") << int(DeleteImageProcessingMethods);
}

// Half a million IDs, most of them unknown, in a message the link takes:
// answered once each, as a handful would be (their de-duplication took
// minutes under the camera lock when it compared every pair).
void TestIpmStoreCommands::idsOfAWholeMessage()
{
    QFETCH(int, tag);
    writeMethod("A.ipm", ipmDocument("A"));
    writeMethod("B.ipm", ipmDocument("B"));
    // B comes first, then 500000 unknown IDs, then A, B and n7 once more, so both known IDs and
    // one unknown ID appear twice.
    QStringList ids{"B"};
    for (int i = 0; i < 500000; ++i)
        ids << QStringLiteral("n%1").arg(i);
    ids << "A" << "B" << "n7";
    const CommandAnswer answer = request(static_cast<CommandTypes>(tag), ids);
    QCOMPARE(answer.type, 0);
    QCOMPARE(answer.reply.value("Success"), QJsonValue(true));
    // Get answers in order of first appearance, B before A, with each ID once; delete must empty
    // the folder.
    if (tag == GetIPMs)
        QCOMPARE(strings(answer.reply.value("IPMs")),
                 (QStringList{QString::fromUtf8(ipmDocument("B")), QString::fromUtf8(ipmDocument("A"))}));
    else
        QCOMPARE(methodFiles(), QStringList());
}

void TestIpmStoreCommands::refusedLookupRequests_data()
{
    QTest::addColumn<QJsonObject>("requestObject");
    QTest::newRow("IpmIDs missing") << QJsonObject{{"V", "1.0.0"}};
    // An empty array is refused just like a missing one.
    QTest::newRow("IpmIDs empty") << QJsonObject{{"V", "1.0.0"}, {"IpmIDs", QJsonArray()}};
    QTest::newRow("IpmIDs a string") << QJsonObject{{"V", "1.0.0"}, {"IpmIDs", "A"}};
    QTest::newRow("version missing") << QJsonObject{{"IpmIDs", QJsonArray{"A"}}};
}

void TestIpmStoreCommands::refusedLookupRequests()
{
    QFETCH(QJsonObject, requestObject);
    writeMethod("A.ipm", ipmDocument("A"));
    KT7Test::ProgramLogCapture log;
    // Each malformed request is refused by both get and delete.
    QVERIFY(KT7Test::exchange(GetIPMs, requestObject).refused());
    QVERIFY(KT7Test::exchange(DeleteImageProcessingMethods, requestObject).refused());
    // Even the refused delete must leave A.ipm in place.
    QCOMPARE(methodFiles(), QStringList{"A.ipm"});
}

QTEST_GUILESS_MAIN(TestIpmStoreCommands)
#include "tst_ipmstorecommands.moc"
