/*
 * Exercises SettingsLighting, which holds per-colour brightness, a default colour and per-profile
 * group brightness in an ini file. After setFilePath and init, each colour has a temporary
 * brightness in use, recorded under tmpRed, tmpGreen and tmpBlue, and a stored one under Red,
 * Green and Blue. A colour is dirty while the two differ, and finalize writes dirty values to the
 * stored keys. Errors are thrown as std::runtime_error and logged, which ProgramLogCapture checks,
 * and RefusedWrites makes writes fail so that the false results can be seen.
 */
#include <stdexcept>

#include <QtTest>

#include "common/settings_lighting.h"
#include "tests/support/programlogcapture.h"
#include "tests/support/refusedwrites.h"
#include "tests/support/tempinifile.h"

namespace {

// Green2 stands for a colour without a plain name; the expected messages show its value as 3, and
// the methods report it either as unknown or as "undefined".
const Global::Color kNoPlainColor = Global::Green2;

// Runs call and returns the text of the std::runtime_error it threw, or a
// marker when it threw nothing.
template<typename Call>
QString thrownText(Call call)
{
    // call is run once; only std::runtime_error is caught, so any other exception fails the slot.
    try {
        call();
    } catch (const std::runtime_error& error) {
        return QString::fromStdString(error.what());
    }
    // The marker cannot equal any expected error text, so a call that throws nothing fails the
    // compare with a readable value.
    return QStringLiteral("<nothing thrown>");
}

} // namespace

// The slots run in declaration order, and each builds its own SettingsLighting, so none depends on
// the file of another.
class TestSettingsLighting : public QObject
{
    Q_OBJECT
private slots:
    void constructedStateBeforeInit();
    void defaultsWithoutLightingSection();
    void valuesFromFile();
    void defaultColorFromFile_data();
    void defaultColorFromFile();
    void textToColor_data();
    void textToColor();
    void colorToText_data();
    void colorToText();
    void setBrightnessByColorRange_data();
    void setBrightnessByColorRange();
    void unknownColorThrows();
    void finalizeWritesDirtyColoursOnly();
    void temporaryEqualToStoredIsClean();
    void permanentSetKeepsTemporary();
    void initDropsTemporaryValues();
    void profileBrightness_data();
    void profileBrightness();
    void missingProfileLogsInformation();
    void captureProfileWithUnknownColorThrows();
    void setProfileBrightness();
    void setDefaultColor();
    void failedWritesAreReported();

private:
    static void setUpFile(const KT7Test::TempIniFile& file, const QByteArray& content,
                          SettingsLighting& lighting);
};

// setFilePath comes first, so init reads and records in the temporary file rather than the default
// Hardware.ini. A null content leaves the file as TempIniFile made it. A failing QVERIFY returns
// from this helper only, so the calling slot carries on after it.
void TestSettingsLighting::setUpFile(const KT7Test::TempIniFile& file, const QByteArray& content,
                                     SettingsLighting& lighting)
{
    QVERIFY(file.isValid());
    if (!content.isNull())
        QVERIFY(file.write(content));
    lighting.setFilePath(file.path());
    lighting.init();
}

void TestSettingsLighting::constructedStateBeforeInit()
{
    // The zeros are the state before init, which differs from the 30/30/25 defaults that init
    // applies.
    const SettingsLighting lighting;
    QCOMPARE(lighting.defaultColor(), Global::Green);
    QCOMPARE(lighting.filePath(), QStringLiteral("Hardware.ini"));
    QCOMPARE(lighting.brightnessRed(), 0);
    QCOMPARE(lighting.brightnessGreen(), 0);
    QCOMPARE(lighting.brightnessBlue(), 0);
    QVERIFY(!lighting.isDirty());
}

void TestSettingsLighting::defaultsWithoutLightingSection()
{
    // The file holds only a [Camera] section, so every Lighting key is absent and init falls back
    // to red 30, green 30 and blue 25.
    const KT7Test::TempIniFile file(QStringLiteral("kt7_calibration.ini"));
    SettingsLighting lighting;
    setUpFile(file, QByteArray("[Camera]\nBLC=10\n"), lighting);

    QCOMPARE(lighting.defaultColor(), Global::Green);
    QCOMPARE(lighting.brightnessRed(), 30);
    QCOMPARE(lighting.brightnessGreen(), 30);
    QCOMPARE(lighting.brightnessBlue(), 25);
    // No colour is dirty, because each temporary value equals its stored default.
    QVERIFY(!lighting.isDirtyRed());
    QVERIFY(!lighting.isDirtyGreen());
    QVERIFY(!lighting.isDirtyBlue());

    // The temporary values are recorded, the permanent keys are not invented.
    QCOMPARE(file.value("Lighting/tmpRed").toInt(), 30);
    QCOMPARE(file.value("Lighting/tmpGreen").toInt(), 30);
    QCOMPARE(file.value("Lighting/tmpBlue").toInt(), 25);
    QVERIFY(!file.contains("Lighting/Red"));
    QVERIFY(!file.contains("Lighting/Green"));
    QVERIFY(!file.contains("Lighting/Blue"));
    QVERIFY(!file.contains("Lighting/DefaultColor"));
    // Other sections of the shared calibration file stay.
    QCOMPARE(file.value("Camera/BLC").toInt(), 10);
}

void TestSettingsLighting::valuesFromFile()
{
    const KT7Test::TempIniFile file;
    SettingsLighting lighting;
    // No range check on what the file holds.
    setUpFile(file, QByteArray("[Lighting]\nRed=40\nGreen=300\nBlue=-2\nDefaultColor=red\n"), lighting);
    // 300 and -2 come back as written, although setBrightnessByColor would refuse both.
    QCOMPARE(lighting.brightnessRed(), 40);
    QCOMPARE(lighting.brightnessGreen(), 300);
    QCOMPARE(lighting.brightnessBlue(), -2);
    // getBrightnessByColor returns the same temporary value as the per-colour getter.
    QCOMPARE(lighting.getBrightnessByColor(Global::Green), 300);
    QCOMPARE(lighting.defaultColor(), Global::Red);
    // init copies the stored value into the temporary record, here tmpGreen=300.
    QCOMPARE(file.value("Lighting/tmpGreen").toInt(), 300);
}

// Names match without regard to case but are not trimmed. An unknown, padded or empty name leaves
// green in use and logs two lines.
void TestSettingsLighting::defaultColorFromFile_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("errorLines");

    QTest::newRow("Blue") << QByteArray("Blue") << int(Global::Blue) << 0;
    QTest::newRow("RED") << QByteArray("RED") << int(Global::Red) << 0;
    QTest::newRow("gReEn") << QByteArray("gReEn") << int(Global::Green) << 0;
    // An unknown name keeps the default colour usable: never 255.
    QTest::newRow("white") << QByteArray("white") << int(Global::Green) << 2;
    QTest::newRow("padded") << QByteArray("\" red\"") << int(Global::Green) << 2;
    QTest::newRow("empty") << QByteArray("") << int(Global::Green) << 2;
}

void TestSettingsLighting::defaultColorFromFile()
{
    QFETCH(QByteArray, name);
    QFETCH(int, expected);
    QFETCH(int, errorLines);

    const KT7Test::TempIniFile file;
    SettingsLighting lighting;
    // The capture starts before init, so the lines logged while DefaultColor is read are counted.
    const KT7Test::ProgramLogCapture log;
    setUpFile(file, "[Lighting]\nDefaultColor=" + name + "\n", lighting);
    QCOMPARE(int(lighting.defaultColor()), expected);
    QCOMPARE(log.errors().size(), errorLines);
    if (errorLines > 0)
        QVERIFY(log.errors().first().startsWith(QStringLiteral("SettingsLighting: Invalid color ")));
}

// Red, green and blue map to 0, 1 and 2 in any case; any other text, including one with a trailing
// blank or an empty one, gives 255 with ok false.
void TestSettingsLighting::textToColor_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("color");
    QTest::addColumn<bool>("ok");

    QTest::newRow("red") << "red" << 0 << true;
    QTest::newRow("Green") << "Green" << 1 << true;
    QTest::newRow("BLUE") << "BLUE" << 2 << true;
    QTest::newRow("white") << "white" << 255 << false;
    QTest::newRow("blank not trimmed") << "red " << 255 << false;
    QTest::newRow("empty") << "" << 255 << false;
}

void TestSettingsLighting::textToColor()
{
    QFETCH(QString, text);
    QFETCH(int, color);
    QFETCH(bool, ok);

    const KT7Test::ProgramLogCapture log;
    // converted starts as the opposite of the expected result, so the compare proves the function
    // set it.
    bool converted = !ok;
    QCOMPARE(int(SettingsLighting::lightingTextToColor(text, converted)), color);
    QCOMPARE(converted, ok);
    const QStringList expectedErrors =
        ok ? QStringList() : QStringList{QStringLiteral("SettingsLighting: Invalid color %1!").arg(text)};
    QCOMPARE(log.errors(), expectedErrors);
}

// Lower-case names come back for 0 to 2, while 3 and 255 give "undefined" with ok false and a
// logged line quoting the number.
void TestSettingsLighting::colorToText_data()
{
    QTest::addColumn<int>("color");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");

    QTest::newRow("red") << 0 << "red" << true;
    QTest::newRow("green") << 1 << "green" << true;
    QTest::newRow("blue") << 2 << "blue" << true;
    QTest::newRow("second green") << 3 << "undefined" << false;
    QTest::newRow("no colour") << 255 << "undefined" << false;
}

void TestSettingsLighting::colorToText()
{
    QFETCH(int, color);
    QFETCH(QString, text);
    QFETCH(bool, ok);

    const KT7Test::ProgramLogCapture log;
    bool converted = !ok;
    QCOMPARE(SettingsLighting::lightingColorToText(static_cast<Global::Color>(color), converted), text);
    QCOMPARE(converted, ok);
    const QStringList expectedErrors =
        ok ? QStringList() : QStringList{QStringLiteral("SettingsLighting: Invalid color %1!").arg(color)};
    QCOMPARE(log.errors(), expectedErrors);

    // Both directions agree on the three names.
    if (ok) {
        // back starts false, so only a successful reverse conversion passes.
        bool back = false;
        QCOMPARE(int(SettingsLighting::lightingTextToColor(text, back)), color);
        QVERIFY(back);
    }
}

// range takes the refused value. The bounds 5 and 255 are both accepted, while 4, 256 and -1 are
// not.
void TestSettingsLighting::setBrightnessByColorRange_data()
{
    QTest::addColumn<int>("color");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("error");

    const QString range = QStringLiteral("setBrightnessByColor(): Invalid value for brightness.\n"
                                         "Brightness must be between 5 and 255, but '%1' has been set!");
    QTest::newRow("4") << int(Global::Green) << 4 << range.arg(4);
    QTest::newRow("5") << int(Global::Green) << 5 << QString();
    QTest::newRow("255") << int(Global::Red) << 255 << QString();
    QTest::newRow("256") << int(Global::Blue) << 256 << range.arg(256);
    QTest::newRow("negative") << int(Global::Red) << -1 << range.arg(-1);
    // The range is checked before the colour.
    QTest::newRow("bad value, unknown colour") << int(kNoPlainColor) << 4 << range.arg(4);
    // With a valid value, the unknown colour gets its own message quoting 3.
    QTest::newRow("unknown colour") << int(kNoPlainColor) << 100
                                    << QStringLiteral("setBrightnessByColor(): Unknown color '3'");
}

void TestSettingsLighting::setBrightnessByColorRange()
{
    QFETCH(int, color);
    QFETCH(int, value);
    QFETCH(QString, error);

    const KT7Test::TempIniFile file;
    SettingsLighting lighting;
    // The stored values 40, 50 and 60 differ from every value the rows set, so a stray write to a
    // stored key would show.
    setUpFile(file, QByteArray("[Lighting]\nRed=40\nGreen=50\nBlue=60\n"), lighting);
    // Kept to prove that a refused call leaves the file byte for byte as init left it.
    const QByteArray before = file.content();

    const KT7Test::ProgramLogCapture log;
    const Global::Color which = static_cast<Global::Color>(color);
    if (error.isEmpty()) {
        QVERIFY(lighting.setBrightnessByColor(which, value));
        QCOMPARE(lighting.getBrightnessByColor(which), value);
        // Only the temporary record is written.
        const QString key = QStringLiteral("Lighting/tmp%1").arg(color == Global::Red ? "Red" : "Green");
        QCOMPARE(file.value(key).toInt(), value);
        QCOMPARE(file.value("Lighting/Red").toInt(), 40);
        QCOMPARE(file.value("Lighting/Green").toInt(), 50);
        QCOMPARE(file.value("Lighting/Blue").toInt(), 60);
        QVERIFY(log.errors().isEmpty());
        return;
    }
    // A refused call throws, logs the same text once, and leaves every brightness and the file
    // unchanged.
    QCOMPARE(thrownText([&] { lighting.setBrightnessByColor(which, value); }), error);
    QCOMPARE(log.errors(), QStringList{error});
    QCOMPARE(lighting.brightnessRed(), 40);
    QCOMPARE(lighting.brightnessGreen(), 50);
    QCOMPARE(lighting.brightnessBlue(), 60);
    QCOMPARE(file.content(), before);
}

void TestSettingsLighting::unknownColorThrows()
{
    const KT7Test::TempIniFile file;
    SettingsLighting lighting;
    setUpFile(file, QByteArray(), lighting);
    const KT7Test::ProgramLogCapture log;
    // Reading the nameless colour throws and logs with the getter's own prefix.
    const QString expected = QStringLiteral("getBrightnessByColor(): Unknown color '3'");
    QCOMPARE(thrownText([&] { lighting.getBrightnessByColor(kNoPlainColor); }), expected);
    QCOMPARE(log.errors(), QStringList{expected});
}

// After green is set to 80, finalize writes only Lighting/Green, and the stored keys of the clean
// colours stay absent.
void TestSettingsLighting::finalizeWritesDirtyColoursOnly()
{
    const KT7Test::TempIniFile file;
    SettingsLighting lighting;
    setUpFile(file, QByteArray(), lighting);

    QVERIFY(lighting.setBrightnessByColor(Global::Green, 80));
    QVERIFY(lighting.isDirtyGreen());
    QVERIFY(lighting.isDirty());
    QVERIFY(!lighting.isDirtyRed());
    QVERIFY(!file.contains("Lighting/Green"));

    QVERIFY(lighting.finalize());
    QCOMPARE(file.value("Lighting/Green").toInt(), 80);
    QVERIFY(!lighting.isDirtyGreen());
    QVERIFY(!lighting.isDirty());
    QVERIFY(!file.contains("Lighting/Red"));
    QVERIFY(!file.contains("Lighting/Blue"));

    // The single-colour forms act on their own colour only.
    QVERIFY(lighting.setBrightnessBlue(90, false));
    // false as the second argument changes only the value in use, so blue and red each stay dirty
    // until their own finalize.
    QVERIFY(lighting.setBrightnessRed(70, false));
    QVERIFY(lighting.finalizeBlue());
    QCOMPARE(file.value("Lighting/Blue").toInt(), 90);
    QVERIFY(!file.contains("Lighting/Red"));
    QVERIFY(lighting.isDirtyRed());
    QVERIFY(lighting.finalizeRed());
    QCOMPARE(file.value("Lighting/Red").toInt(), 70);
    // finalizeGreen on a clean colour still returns true, and afterwards no colour is dirty.
    QVERIFY(lighting.finalizeGreen());
    QVERIFY(!lighting.isDirty());
}

// Setting the temporary value back to the stored default 30 clears the dirty flag, so finalize
// writes no Red key while tmpRed still records 30.
void TestSettingsLighting::temporaryEqualToStoredIsClean()
{
    const KT7Test::TempIniFile file;
    SettingsLighting lighting;
    setUpFile(file, QByteArray(), lighting);

    QVERIFY(lighting.setBrightnessByColor(Global::Red, 99));
    QVERIFY(lighting.isDirtyRed());
    QVERIFY(lighting.setBrightnessByColor(Global::Red, 30));
    QVERIFY(!lighting.isDirtyRed());
    QVERIFY(lighting.finalize());
    QVERIFY(!file.contains("Lighting/Red"));
    QCOMPARE(file.value("Lighting/tmpRed").toInt(), 30);
}

void TestSettingsLighting::permanentSetKeepsTemporary()
{
    const KT7Test::TempIniFile file;
    SettingsLighting lighting;
    setUpFile(file, QByteArray(), lighting);

    // true writes only the stored key: Red becomes 50, while the value in use and tmpRed stay 30,
    // which leaves red dirty.
    QVERIFY(lighting.setBrightnessRed(50, true));
    QCOMPARE(file.value("Lighting/Red").toInt(), 50);
    QCOMPARE(file.value("Lighting/tmpRed").toInt(), 30);
    QCOMPARE(lighting.brightnessRed(), 30);
    QVERIFY(lighting.isDirtyRed());
    // No range check on the plain setters.
    QVERIFY(lighting.setBrightnessGreen(1000, false));
    QCOMPARE(lighting.brightnessGreen(), 1000);
}

void TestSettingsLighting::initDropsTemporaryValues()
{
    const KT7Test::TempIniFile file;
    SettingsLighting lighting;
    setUpFile(file, QByteArray("[Lighting]\nBlue=33\n"), lighting);

    QVERIFY(lighting.setBrightnessByColor(Global::Blue, 120));
    // 120 was set temporarily over the stored 33. init rereads the file, resets the value in use
    // to 33, clears dirty and rewrites tmpBlue.
    lighting.init();
    QCOMPARE(lighting.brightnessBlue(), 33);
    QVERIFY(!lighting.isDirty());
    QCOMPARE(file.value("Lighting/tmpBlue").toInt(), 33);
}

void TestSettingsLighting::profileBrightness_data()
{
    QTest::addColumn<QString>("profile");
    QTest::addColumn<int>("color");
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("expected");

    // File: [capture] red_group1=11, [default] green_group4=44; temporary red 31.
    QTest::newRow("capture, listed") << "capture" << int(Global::Red) << 1 << 11;
    // A missing key in the capture profile yields the colour's temporary brightness: 31 for red
    // after the set below, or the default 25 for blue. Any other profile yields 0.
    QTest::newRow("capture, unlisted group shines") << "capture" << int(Global::Red) << 2 << 31;
    QTest::newRow("capture, unlisted blue") << "capture" << int(Global::Blue) << 3 << 25;
    QTest::newRow("default, listed") << "default" << int(Global::Green) << 4 << 44;
    QTest::newRow("default, unlisted stays dark") << "default" << int(Global::Green) << 1 << 0;
    // Only the exact name "capture" falls back to the temporary brightness.
    QTest::newRow("Capture is another profile") << "Capture" << int(Global::Red) << 2 << 0;
}

void TestSettingsLighting::profileBrightness()
{
    QFETCH(QString, profile);
    QFETCH(int, color);
    QFETCH(int, group);
    QFETCH(int, expected);

    const KT7Test::TempIniFile file;
    SettingsLighting lighting;
    // Keys are named after the lower-case colour, then _group and the group number, in one section
    // per profile.
    setUpFile(file, QByteArray("[capture]\nred_group1=11\n[default]\ngreen_group4=44\n"), lighting);
    QVERIFY(lighting.setBrightnessByColor(Global::Red, 31));

    // Only the Capture row names a section absent from the file, so only it expects the info
    // message about the missing group.
    if (profile == QLatin1String("Capture"))
        QTest::ignoreMessage(QtInfoMsg,
                             qPrintable(QStringLiteral("group \"Capture\" is not in \"%1\"").arg(file.path())));
    QCOMPARE(lighting.brightness(static_cast<Global::Color>(color), group, profile), expected);
}

void TestSettingsLighting::missingProfileLogsInformation()
{
    const KT7Test::TempIniFile file;
    SettingsLighting lighting;
    setUpFile(file, QByteArray(), lighting);

    // Each ignoreMessage must be matched by the following call or the slot fails; a missing
    // section is logged at info level, not as an error.
    QTest::ignoreMessage(QtInfoMsg, qPrintable(QStringLiteral("group \"evening\" is not in \"%1\"").arg(file.path())));
    QCOMPARE(lighting.brightness(Global::Red, 1, QStringLiteral("evening")), 0);
    QTest::ignoreMessage(QtInfoMsg, qPrintable(QStringLiteral("group \"capture\" is not in \"%1\"").arg(file.path())));
    // The empty file has no capture section either, yet the result is green's temporary default
    // 30, not 0.
    QCOMPARE(lighting.brightness(Global::Green, 2, QStringLiteral("capture")), 30);
    // Reading creates no section.
    QVERIFY(!file.content().contains("[evening]"));
}

void TestSettingsLighting::captureProfileWithUnknownColorThrows()
{
    const KT7Test::TempIniFile file;
    SettingsLighting lighting;
    setUpFile(file, QByteArray("[capture]\nred_group1=11\n"), lighting);
    const KT7Test::ProgramLogCapture log;
    // The group key for colour 3 is absent, and the thrown text carries the getBrightnessByColor
    // prefix.
    QCOMPARE(thrownText([&] { lighting.brightness(kNoPlainColor, 1, QStringLiteral("capture")); }),
             QStringLiteral("getBrightnessByColor(): Unknown color '3'"));

    // Other profiles read the key of the name "undefined".
    QVERIFY(file.write("[default]\nundefined_group2=7\n"));
    // The file is rewritten after init and the new key is still found, so profile brightness is
    // read from the file at the time of the call.
    QCOMPARE(lighting.brightness(kNoPlainColor, 2, QStringLiteral("default")), 7);
}

void TestSettingsLighting::setProfileBrightness()
{
    const KT7Test::TempIniFile file;
    SettingsLighting lighting;
    setUpFile(file, QByteArray(), lighting);

    // setBrightness creates the section and key as needed, and the byte check shows the key placed
    // directly under [default].
    QVERIFY(lighting.setBrightness(Global::Blue, 3, 120, QStringLiteral("default")));
    QCOMPARE(file.value("default/blue_group3").toInt(), 120);
    QCOMPARE(lighting.brightness(Global::Blue, 3, QStringLiteral("default")), 120);
    QVERIFY(file.content().contains("[default]\nblue_group3=120"));

    const KT7Test::ProgramLogCapture log;
    // The nameless colour is still written, under the undefined name; the only complaint is one
    // logged line, and the call returns true.
    QVERIFY(lighting.setBrightness(kNoPlainColor, 1, 9, QStringLiteral("default")));
    QCOMPARE(file.value("default/undefined_group1").toInt(), 9);
    QCOMPARE(log.errors(), QStringList{QStringLiteral("SettingsLighting: Invalid color 3!")});
}

void TestSettingsLighting::setDefaultColor()
{
    const KT7Test::TempIniFile file;
    SettingsLighting lighting;
    setUpFile(file, QByteArray(), lighting);

    // The colour is stored by its lower-case name.
    QVERIFY(lighting.setDefaultColor(Global::Blue));
    QCOMPARE(lighting.defaultColor(), Global::Blue);
    QCOMPARE(file.value("Lighting/DefaultColor").toString(), QStringLiteral("blue"));

    // A colour without a name is refused, so the file never holds "undefined".
    QVERIFY(!lighting.setDefaultColor(kNoPlainColor));
    QCOMPARE(lighting.defaultColor(), Global::Blue);
    QCOMPARE(file.value("Lighting/DefaultColor").toString(), QStringLiteral("blue"));
}

// The green value set before writes are refused is the one left dirty; while refused is valid,
// every write fails.
void TestSettingsLighting::failedWritesAreReported()
{
    const KT7Test::TempIniFile file;
    SettingsLighting lighting;
    setUpFile(file, QByteArray(), lighting);
    QVERIFY(lighting.setBrightnessByColor(Global::Green, 80));
    const KT7Test::RefusedWrites refused;
    QVERIFY(refused.isValid());

    const KT7Test::ProgramLogCapture log;
    // finalize reports the failed write as false and logs a line starting with the key it could
    // not write.
    QVERIFY(!lighting.finalize());
    // Still dirty, so a later finalize can try again.
    QVERIFY(lighting.isDirtyGreen());
    QCOMPARE(log.errors().size(), 1);
    QVERIFY(log.errors().first().startsWith(QStringLiteral("Could not write Lighting/Green")));

    // Profile writes also fail with false.
    QVERIFY(!lighting.setBrightness(Global::Red, 1, 5, QStringLiteral("default")));
    // The default colour in use stays the stored one.
    QVERIFY(!lighting.setDefaultColor(Global::Red));
    QCOMPARE(lighting.defaultColor(), Global::Green);
    // A temporary value is no stored setting: it is in use even when its
    // record cannot be written.
    QVERIFY(lighting.setBrightnessByColor(Global::Red, 60));
    QCOMPARE(lighting.brightnessRed(), 60);
}

// Generates a main() without a GUI application object; the included moc file holds the meta-object
// code for the Q_OBJECT class in this file.
QTEST_GUILESS_MAIN(TestSettingsLighting)
#include "tst_settings_lighting.moc"
