/*
 * Tests the saturation value command through the command exchange. Subcommand 19 reads the camera
 * saturation value, 18 writes it to the calibration file and to the settings in memory, and any
 * other value is answered with an error. The request helper leaves out any key given as undefined,
 * so one helper builds complete, partial and malformed requests. Each test runs on a new camera
 * bench and reads the INI file directly through storedValue, where an invalid QVariant means the
 * key was never written.
 */
#include <QFile>
#include <QSettings>
#include <QtTest>

#include "common/kt7settings.h"
#include "common/settings_calibration.h"
#include "common/settingsfilepath.h"
#include "imageprocessingworkflow/calibration/saturationvaluecommand.h"
#include "tests/support/refusedwrites.h"
#include "tests/support/simcamera/camerabench.h"
#include "tests/support/workflow/commandexchange.h"

using namespace KT7ImgProcWorkflow;
using KT7Test::CommandAnswer;

namespace {

QJsonObject request(const QJsonValue& subcommand, const QJsonValue& value = QJsonValue::Undefined)
{
    QJsonObject object{{QStringLiteral("V"), QStringLiteral("1.0.0")}};
    if (!subcommand.isUndefined())
        object.insert(QStringLiteral("SubcommandType"), subcommand);
    if (!value.isUndefined())
        object.insert(QStringLiteral("SaturationValue"), value);
    return object;
}

} // namespace

class TestSaturationValueCommand : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void getGivesTheStoredValue();
    void setWritesTheCalibrationFile();
    void unknownSubcommandIsNotImplemented();
    void refusedAtParse_data();
    void refusedAtParse();
    void failedWriteFailsTheCommand();

private:
    QVariant storedValue() const;
    std::unique_ptr<KT7Test::CameraBench> m_bench;
};

void TestSaturationValueCommand::init()
{
    m_bench = std::make_unique<KT7Test::CameraBench>();
    QVERIFY(m_bench->isValid());
}

void TestSaturationValueCommand::cleanup()
{
    m_bench.reset();
}

QVariant TestSaturationValueCommand::storedValue() const
{
    const QSettings file(m_bench->settings().settingsFilePath()->filePathCalibration(), QSettings::IniFormat);
    return file.value(QStringLiteral("Camera/SaturationValue"));
}

void TestSaturationValueCommand::getGivesTheStoredValue()
{
    // The fresh bench holds no stored value, so the 240 below is the value the get falls back to.
    QVERIFY(!storedValue().isValid());
    CommandAnswer answer = KT7Test::exchange(SaturationValue, request(19));
    QCOMPARE(answer.type, 0);
    // Tag 35 marks the saturation reply; its error message keeps this text even on success.
    QCOMPARE(answer.tag, 35);
    QCOMPARE(answer.reply,
             QJsonObject({{QStringLiteral("V"), 1},
                          {QStringLiteral("Success"), true},
                          {QStringLiteral("ErrorMessage"), QStringLiteral("Could not execute command!")},
                          {QStringLiteral("SaturationValue"), 240}}));
    // A value sent with a get is ignored.
    answer = KT7Test::exchange(SaturationValue, request(19, 17));
    QCOMPARE(answer.reply.value(QStringLiteral("SaturationValue")).toInt(), 240);
}

void TestSaturationValueCommand::setWritesTheCalibrationFile()
{
    // Sets 250, then checks the three places it must appear: the file, the calibration object in
    // memory and a later get.
    const CommandAnswer answer = KT7Test::exchange(SaturationValue, request(18, 250));
    QCOMPARE(answer.type, 0);
    QCOMPARE(answer.reply,
             QJsonObject({{QStringLiteral("V"), 1},
                          {QStringLiteral("Success"), true},
                          {QStringLiteral("ErrorMessage"), QStringLiteral("Could not execute command!")},
                          {QStringLiteral("SaturationValue"), 250}}));
    QCOMPARE(storedValue().toInt(), 250);
    QCOMPARE(m_bench->calibration().cameraSaturationValue(), 250);
    QCOMPARE(KT7Test::exchange(SaturationValue, request(19)).reply.value(QStringLiteral("SaturationValue")).toInt(),
             250);
}

void TestSaturationValueCommand::unknownSubcommandIsNotImplemented()
{
    // 17 is neither get nor set, yet the request parses, so the command answers an error reply
    // with code 51 and stores nothing.
    const CommandAnswer answer = KT7Test::exchange(SaturationValue, request(17, 250));
    QCOMPARE(answer.type, 21);
    QCOMPARE(answer.tag, 14);
    QCOMPARE(answer.errorCode(), 51);
    QCOMPARE(answer.reply.value(QStringLiteral("ErrorMessage")).toString(),
             QStringLiteral("Json Subcommand not \"17\" not implemented"));
    QVERIFY(!storedValue().isValid());
}

void TestSaturationValueCommand::refusedAtParse_data()
{
    QTest::addColumn<QJsonObject>("json");
    QTest::newRow("subcommand missing") << request(QJsonValue::Undefined, 250);
    QTest::newRow("subcommand as bool") << request(true, 250);
    QTest::newRow("set without value") << request(18);
    QTest::newRow("set with a word") << request(18, QStringLiteral("high"));
    // 3000000000 lies beyond the int range, which ends at 2147483647.
    QTest::newRow("set past 32 bits") << request(18, 3000000000.0);
    QJsonObject otherVersion = request(19);
    otherVersion.insert(QStringLiteral("V"), QStringLiteral("2.0.0"));
    // Only version 1.0.0 parses.
    QTest::newRow("other version") << otherVersion;
}

void TestSaturationValueCommand::refusedAtParse()
{
    QFETCH(QJsonObject, json);
    const CommandAnswer answer = KT7Test::exchange(SaturationValue, json);
    QCOMPARE(answer.type, 20);
    // A parse refusal answers type 20 with a one-byte payload of 31, and nothing reaches the file.
    QCOMPARE(answer.payload, QByteArray(1, char(31)));
    QVERIFY(!storedValue().isValid());
}

void TestSaturationValueCommand::failedWriteFailsTheCommand()
{
    // The file itself: settings objects of this process share what they cached.
    QFile file(m_bench->settings().settingsFilePath()->filePathCalibration());
    // Raw bytes from before the write, compared below after the refusal has ended.
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    CommandAnswer answer;
    {
        // Writes are refused only while this object lives; the block ends it before the file is
        // read back.
        KT7Test::RefusedWrites refused;
        QVERIFY(refused.isValid());
        answer = KT7Test::exchange(SaturationValue, request(18, 250));
    }
    QCOMPARE(answer.type, 21);
    // The failed write is reported with the SettingsNotWritten code, and the file bytes must still
    // match those read before.
    QCOMPARE(answer.errorCode(), int(SettingsNotWritten));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
}

QTEST_GUILESS_MAIN(TestSaturationValueCommand)
#include "tst_saturationvaluecommand.moc"
