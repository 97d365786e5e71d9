/*
 * Tests the checksummed envelope of serialized commands and the serialized command instance it
 * carries. envelope_data builds one valid envelope through the shared helpers and derives each
 * further row by replacing or removing a single key with withValue and without, so every row
 * differs from a known-good object in one place. ChecksumedJsonMessages::fromJson must accept or
 * refuse each object and log at most one error, which is matched by its prefix.
 * SerializedJsonInstance is tested separately for reading Tag and JI, and crc32 pins the checksum
 * routine that the envelope check uses.
 */
#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>

#include "imageprocessingworkflow/framework/checksumedjsonmessages.h"
#include "imageprocessingworkflow/framework/crc32.h"
#include "imageprocessingworkflow/framework/serializedjsoninstance.h"
#include "tests/support/programlogcapture.h"
#include "tests/support/workflow/envelope.h"

using KT7ImgProcWorkflow::ChecksumedJsonMessages;
using KT7ImgProcWorkflow::CRC32;
using KT7ImgProcWorkflow::SerializedJsonInstance;

namespace {

// Two commands with different tags and contents, so that swapping their order changes the
// checksum.
const QString kFirst = KT7Test::serializedCommand(0, QJsonObject{{"V", "2.0.0"}});
const QString kSecond = KT7Test::serializedCommand(2, QJsonObject{{"V", "3.0.0"}, {"Mode", 1}});

// The object is taken by value, so the shared valid envelope stays unchanged; insert replaces an
// existing key.
QJsonObject withValue(QJsonObject object, const QString& key, const QJsonValue& value)
{
    object.insert(key, value);
    return object;
}

// Also works on a copy; removing a key that is absent leaves the object as it was.
QJsonObject without(QJsonObject object, const QString& key)
{
    object.remove(key);
    return object;
}

} // namespace

class TestChecksumedJsonMessages : public QObject
{
    Q_OBJECT
private slots:
    void crc32();
    void envelope_data();
    void envelope();
    void keepsWhatItRead();
    void formattingOutsideTheStrings();
    void serializedInstance_data();
    void serializedInstance();
};

void TestChecksumedJsonMessages::crc32()
{
    // "123456789" with an all-ones seed and final inversion gives the well-known CRC-32 check
    // value. An empty buffer gives 0, because the untouched seed 0xFFFFFFFF inverted is 0. With a
    // negative length and no inversion the seed 0x1234 comes back unchanged.
    QCOMPARE(CRC32::crc32("123456789", 9, 0xFFFFFFFFu, true), 0xCBF43926u);
    QCOMPARE(CRC32::crc32("", 0, 0xFFFFFFFFu, true), 0u);
    QCOMPARE(CRC32::crc32("abc", -1, 0x1234u, false), 0x1234u);
    // Split into two calls without inversion between them: the same result.
    const quint32 head = CRC32::crc32("1234", 4, 0xFFFFFFFFu, false);
    // The un-inverted running value of "1234" is the seed for "56789", so a checksum can be built
    // over several buffers in turn.
    QCOMPARE(CRC32::crc32("56789", 5, head, true), 0xCBF43926u);
}

void TestChecksumedJsonMessages::envelope_data()
{
    QTest::addColumn<QJsonObject>("object");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("logLine");

    // The expected checksum is computed by the helper from the same commands and ID, so the valid
    // row must match it.
    const QStringList both{kFirst, kSecond};
    const QJsonObject valid = KT7Test::envelopeObject(both, QStringLiteral("doc"));
    const double checksum = KT7Test::envelopeChecksum(both, QStringLiteral("doc"));

    QTest::newRow("valid") << valid << true << QString();
    // An empty ID is still accepted, because the helper's checksum covers the same empty ID.
    QTest::newRow("empty ID") << KT7Test::envelopeObject(both, QString()) << true << QString();
    // C is accepted as decimal text as well as a number.
    QTest::newRow("C as decimal text")
        << withValue(valid, "C", QString::number(static_cast<quint32>(checksum))) << true << QString();
    // A numeric C is taken modulo 2^32: the checksum plus 4294967296 wraps back to the checksum,
    // and +0.3 rounds back to it.
    QTest::newRow("C plus 2^32 wraps") << withValue(valid, "C", checksum + 4294967296.0) << true << QString();
    QTest::newRow("C rounded") << withValue(valid, "C", checksum + 0.3) << true << QString();
    // Missing or wrongly typed fields each log their own line.
    QTest::newRow("no SJC") << without(valid, "SJC") << false
                            << "JsonCommandHandler: Could not read 'SerializedJsonMessages' property!";
    // An empty SJC array is refused before ID or C are read, so the only line logged is the
    // empty-parameter error.
    QTest::newRow("SJC empty, no ID or C")
        << QJsonObject{{"SJC", QJsonArray()}} << false
        << "ChecksumedJsonMessages: Parameter 'SerializedJsonMessages' is empty!";
    // A string in place of the SJC array is reported the same way as an empty list.
    QTest::newRow("SJC a string") << withValue(valid, "SJC", kFirst) << false
                                  << "ChecksumedJsonMessages: Parameter 'SerializedJsonMessages' is empty!";
    QTest::newRow("no ID") << without(valid, "ID") << false << "JsonCommandHandler: Could not read property 'ID'!";
    QTest::newRow("no C") << without(valid, "C") << false << "JsonCommandHandler: Could not read Checksum property!";
    QTest::newRow("C a boolean") << withValue(valid, "C", true) << false
                                 << "JsonCommandHandler: Could not read Checksum property!";
    // Text for C must fit 32 bits and may not be negative, whereas a number beyond 2^32 wraps.
    QTest::newRow("C text beyond 32 bits") << withValue(valid, "C", "4294967296") << false
                                           << "JsonCommandHandler: Could not read Checksum property!";
    QTest::newRow("C negative text") << withValue(valid, "C", "-1") << false
                                     << "JsonCommandHandler: Could not read Checksum property!";
    // The checksum covers the commands in their order. Only the prefix up to "Calculated: " is
    // fixed, since the computed value follows it.
    QTest::newRow("reordered commands")
        << withValue(valid, "SJC", QJsonArray::fromStringList({kSecond, kFirst})) << false
        << QStringLiteral("Invalid checksum for ChecksumedJsonMessage. Expected: %1. Calculated: ")
               .arg(static_cast<quint32>(checksum));
    // A space added inside a command string changes the checksummed bytes.
    QTest::newRow("space inside a command")
        << withValue(valid, "SJC", QJsonArray::fromStringList({kFirst + ' ', kSecond})) << false
        << "Invalid checksum for ChecksumedJsonMessage.";
    // The ID is part of the checksum, so another ID with the same commands fails.
    QTest::newRow("other ID") << withValue(valid, "ID", "other") << false
                              << "Invalid checksum for ChecksumedJsonMessage.";
}

// A refused object must log exactly one error, and only its start is compared, so values appended
// after it do not matter.
void TestChecksumedJsonMessages::envelope()
{
    QFETCH(QJsonObject, object);
    QFETCH(bool, accepted);
    QFETCH(QString, logLine);

    KT7Test::ProgramLogCapture log;
    ChecksumedJsonMessages messages;
    QCOMPARE(messages.fromJson(object), accepted);
    if (accepted) {
        QVERIFY(log.errors().isEmpty());
    } else {
        QCOMPARE(log.errors().size(), 1);
        QVERIFY2(log.errors().first().startsWith(logLine), qPrintable(log.errors().first()));
    }
}

void TestChecksumedJsonMessages::keepsWhatItRead()
{
    // A number item is kept as its text (and refused later as a command).
    const QStringList items{kFirst, QStringLiteral("7")};
    QJsonObject object = KT7Test::envelopeObject(items, QStringLiteral("Ü-id"));
    // The checksum is computed over the text "7", but the array holds the number 7; the envelope
    // is still accepted, so a number item is turned into its text before checksumming.
    object.insert("SJC", QJsonArray{kFirst, 7});
    ChecksumedJsonMessages messages;
    QVERIFY(messages.fromJson(object));
    QCOMPARE(messages.serializedJsonMessages().size(), std::size_t(2));
    QCOMPARE(messages.serializedJsonMessages()[0], kFirst.toUtf8());
    QCOMPARE(messages.serializedJsonMessages()[1], QByteArray("7"));
    // A non-ASCII ID is kept as its UTF-8 bytes.
    QCOMPARE(messages.id(), QStringLiteral("Ü-id").toUtf8());
    QCOMPARE(messages.checksum(), KT7Test::envelopeChecksum(items, QStringLiteral("Ü-id")));
}

// Indented JSON puts line breaks between tokens but not inside the strings. The envelope is still
// accepted, so the checksum depends on the string contents and not on the layout of the document.
void TestChecksumedJsonMessages::formattingOutsideTheStrings()
{
    const QJsonObject object = KT7Test::envelopeObject({kFirst, kSecond}, QStringLiteral("doc"));
    const QByteArray pretty = QJsonDocument(object).toJson(QJsonDocument::Indented);
    QVERIFY(pretty.contains('\n'));
    ChecksumedJsonMessages messages;
    QVERIFY(messages.fromJson(QJsonDocument::fromJson(pretty).object()));
}

// Numeric tags are rounded (2.6 gives 3) and text tags are parsed, and tags up to the 64-bit range
// are accepted (1e12). "3a", 1e300 and an object make fromJson fail. An empty JI is read but
// leaves the instance invalid, and a missing JI fails the read.
void TestChecksumedJsonMessages::serializedInstance_data()
{
    QTest::addColumn<QJsonObject>("object");
    QTest::addColumn<bool>("read");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("tag");
    QTest::addColumn<QByteArray>("jsonInstance");

    QTest::newRow("number tag") << QJsonObject{{"Tag", 4}, {"JI", "{}"}} << true << true << qint64(4) << QByteArray("{}");
    QTest::newRow("text tag") << QJsonObject{{"Tag", "3"}, {"JI", "{}"}} << true << true << qint64(3) << QByteArray("{}");
    QTest::newRow("rounded tag") << QJsonObject{{"Tag", 2.6}, {"JI", "x"}} << true << true << qint64(3) << QByteArray("x");
    QTest::newRow("tag beyond int") << QJsonObject{{"Tag", 1e12}, {"JI", "x"}} << true << true
                                    << qint64(1000000000000) << QByteArray("x");
    // An empty JI still reads successfully but leaves isValid false and logs a size error.
    QTest::newRow("empty JI") << QJsonObject{{"Tag", 1}, {"JI", ""}} << true << false << qint64(1) << QByteArray();
    QTest::newRow("no Tag") << QJsonObject{{"JI", "{}"}} << false << false << qint64(0) << QByteArray();
    QTest::newRow("tag text not a number") << QJsonObject{{"Tag", "3a"}, {"JI", "{}"}} << false << false << qint64(0)
                                           << QByteArray();
    QTest::newRow("tag beyond 64 bits") << QJsonObject{{"Tag", 1e300}, {"JI", "{}"}} << false << false << qint64(0)
                                        << QByteArray();
    QTest::newRow("tag an object") << QJsonObject{{"Tag", QJsonObject()}, {"JI", "{}"}} << false << false << qint64(0)
                                   << QByteArray();
    QTest::newRow("no JI") << QJsonObject{{"Tag", 1}} << false << false << qint64(1) << QByteArray();
}

void TestChecksumedJsonMessages::serializedInstance()
{
    QFETCH(QJsonObject, object);
    QFETCH(bool, read);
    QFETCH(bool, valid);
    QFETCH(qint64, tag);
    QFETCH(QByteArray, jsonInstance);

    KT7Test::ProgramLogCapture log;
    SerializedJsonInstance instance;
    QCOMPARE(instance.fromJson(object), read);
    // Nothing more is compared after a refused read, so the tag and jsonInstance columns of those
    // rows are not used.
    if (!read)
        return;
    QCOMPARE(instance.isValid(), valid);
    QCOMPARE(instance.tag(), tag);
    QCOMPARE(instance.jsonInstance(), jsonInstance);
    if (!valid)
        QCOMPARE(log.errors(), QStringList{"SerializedJsonInstance: jsonInstance size is invalid!"});
}

// Runs the tests without a GUI; the moc include belongs to the Q_OBJECT class defined here.
QTEST_GUILESS_MAIN(TestChecksumedJsonMessages)
#include "tst_checksumedjsonmessages.moc"
