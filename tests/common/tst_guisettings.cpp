/*
 * Tests GuiSettings, a QObject whose properties are backed by an INI file named through
 * init(path). Every read goes to the file, so deleting the file brings back the defaults and a
 * second object sees writes at once. Every setter reports whether its value reached the file, and
 * logs a critical line when it did not. The helpers describe four groups of keys that are saved
 * together (groupValues and setGroup), read a group back through a fresh object (readGroup), and
 * compare variants by the expected type (sameValue). RefusedWrites makes saves fail; BlockEdge
 * with FullPartition leave room for a save of a group's first key but not for the whole group.
 */
#include <QtTest>

#include <functional>
#include <memory>
#include <utility>

#include "common/guisettings.h"
#include "tests/support/blockedge/blockedge.h"
#include "tests/support/fullpartition/fullpartition.h"
#include "tests/support/inifiletext.h"
#include "tests/support/logcapture.h"
#include "tests/support/refusedwrites.h"

using KT7Test::iniValueOnDisk;
using KT7Test::LogCapture;
using KT7Test::writeTextFile;

namespace {

using Values = KT7Test::BlockEdge::Values;

// The values a screen saves together, by the group's setter: the key names
// are the property names.
Values groupValues(const QString& group)
{
    // Each group's values differ from the first-key values that groupsSavedTogether writes, so a
    // stored save is visible. Any other name falls through to the cassette checks.
    if (group == "security")
        return {{"SshServiceDisabled", false}, {"StudioCommunicationDisabled", false}};
    if (group == "connect")
        return {{"ConnectDisabled", false}, {"ConnectIp", QStringLiteral("192.0.2.10")}, {"ConnectPort", 443}};
    if (group == "language")
        return {{"SelectedLanguage", QStringLiteral("Deutsch")}, {"SelectedLocale", QStringLiteral("de_DE")}};
    return {{"CassetteBarcodeCheckEnabled", false}, {"OrientationCheckEnabled", false}};
}

// Must pass exactly the values groupValues lists, because the tests compare the file against that
// list.
bool setGroup(GuiSettings& settings, const QString& group)
{
    if (group == "security")
        return settings.setSecurity(false, false);
    if (group == "connect")
        return settings.setConnect(false, QStringLiteral("192.0.2.10"), 443);
    if (group == "language")
        return settings.setLanguage(QStringLiteral("Deutsch"), QStringLiteral("de_DE"));
    return settings.setCassetteChecks(false, false);
}

// The group's values as a fresh object on the file reads them, as the next start does.
QVariantMap readGroup(const QString& path, const QString& group)
{
    // A new object, so nothing held by the object that saved can leak into the result.
    GuiSettings fresh;
    fresh.init(path);
    QVariantMap read;
    for (const auto& [key, value] : groupValues(group))
        read.insert(key, fresh.property(key.toLatin1().constData()));
    return read;
}

// Compares in the type of the expectation; enumeration properties come back
// in their own enum type.
bool sameValue(const QVariant& actual, const QVariant& expected)
{
    // A Bool must really be a bool. An Int accepts anything toInt converts, so an enum value of 1
    // matches QVariant(1). Anything else must be a QString with equal text.
    switch (expected.userType()) {
    case QMetaType::Bool:
        return actual.userType() == QMetaType::Bool && actual.toBool() == expected.toBool();
    case QMetaType::Int: {
        bool ok = false;
        const int value = actual.toInt(&ok);
        return ok && value == expected.toInt();
    }
    default:
        return actual.userType() == QMetaType::QString && actual.toString() == expected.toString();
    }
}

} // namespace

class TestGuiSettings : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void propertyNamesAreTheInterface();
    void defaults_data();
    void defaults();
    void propertyWrites_data();
    void propertyWrites();
    void storedValues_data();
    void storedValues();
    void deletedFileBringsDefaultsBack();
    void failedWriteIsLogged();
    void settersAnswerWhetherStored_data();
    void settersAnswerWhetherStored();
    void groupsSavedTogether_data();
    void groupsSavedTogether();
    void groupWithARefusedValueStoresNothing();
    void enumerationOutOfRangeIsRefused_data();
    void enumerationOutOfRangeIsRefused();
    void dateFormatOutsideTheChoicesIsRefused_data();
    void dateFormatOutsideTheChoicesIsRefused();
    void signInLivesInMemoryOnly_data();
    void signInLivesInMemoryOnly();

private:
    // Replaced in every init, which deletes the previous folder and its file.
    QScopedPointer<QTemporaryDir> m_dir;
    QString m_path;
};

void TestGuiSettings::init()
{
    // A new temporary folder for each test, so every case starts without a file.
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    // The folder cfg_user does not exist yet, as on a fresh SD card.
    m_path = m_dir->filePath(QStringLiteral("cfg_user/GuiSettings.cfg"));
}

void TestGuiSettings::propertyNamesAreTheInterface()
{
    // The exact order of the properties declared on GuiSettings; renaming, adding or reordering a
    // Q_PROPERTY fails this test.
    const QStringList expected = {
        "WorkflowOrderMode", "SkipIncubationMode", "DateFormat", "SelectedLanguage",
        "SelectedLocale", "UacActive", "CurrentUser", "CurrentRole", "IdTypeMode", "brightness",
        "DeviceAutoShutdownMode", "UserLogOutMode", "SshServiceDisabled",
        "StudioCommunicationDisabled", "ConnectDisabled", "ConnectIp", "ConnectPort",
        "CassetteBarcodeCheckEnabled", "OrientationCheckEnabled"};
    const QMetaObject& meta = GuiSettings::staticMetaObject;
    QStringList actual;
    // Starting at propertyOffset skips the properties inherited from QObject.
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        QVERIFY2(property.isReadable() && property.isWritable(), property.name());
        actual << QString::fromLatin1(property.name());
    }
    QCOMPARE(actual, expected);
    // IdTypeMode must be declared with its enum type, so that it reads back as Global::IdTypeMode.
    QCOMPARE(QString::fromLatin1(meta.property(meta.indexOfProperty("IdTypeMode")).typeName()),
             QStringLiteral("Global::IdTypeMode"));
}

void TestGuiSettings::defaults_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("expected");

    // Columns: property, INI key, default. Only IdTypeMode stores under a different key, IdType.
    QTest::newRow("order mode") << "WorkflowOrderMode" << "WorkflowOrderMode" << QVariant(0);
    QTest::newRow("skip incubation") << "SkipIncubationMode" << "SkipIncubationMode" << QVariant(1);
    QTest::newRow("date format") << "DateFormat" << "DateFormat" << QVariant("yyyy-MM-dd");
    QTest::newRow("language") << "SelectedLanguage" << "SelectedLanguage" << QVariant("English");
    QTest::newRow("locale") << "SelectedLocale" << "SelectedLocale" << QVariant("en_GB");
    QTest::newRow("uac") << "UacActive" << "UacActive" << QVariant(true);
    QTest::newRow("user") << "CurrentUser" << "CurrentUser" << QVariant("ADMIN");
    QTest::newRow("id type") << "IdTypeMode" << "IdType" << QVariant(0);
    QTest::newRow("brightness") << "brightness" << "brightness" << QVariant(80);
    QTest::newRow("auto shutdown") << "DeviceAutoShutdownMode" << "DeviceAutoShutdownMode"
                                   << QVariant(3);
    QTest::newRow("log out") << "UserLogOutMode" << "UserLogOutMode" << QVariant(true);
    QTest::newRow("ssh") << "SshServiceDisabled" << "SshServiceDisabled" << QVariant(true);
    QTest::newRow("studio") << "StudioCommunicationDisabled" << "StudioCommunicationDisabled"
                            << QVariant(true);
    QTest::newRow("connect") << "ConnectDisabled" << "ConnectDisabled" << QVariant(true);
    QTest::newRow("connect ip") << "ConnectIp" << "ConnectIp" << QVariant("127.0.0.1");
    QTest::newRow("connect port") << "ConnectPort" << "ConnectPort" << QVariant(55154);
    QTest::newRow("barcode check") << "CassetteBarcodeCheckEnabled"
                                   << "CassetteBarcodeCheckEnabled" << QVariant(true);
    QTest::newRow("orientation check") << "OrientationCheckEnabled" << "OrientationCheckEnabled"
                                       << QVariant(true);
}

void TestGuiSettings::defaults()
{
    QFETCH(QString, property);
    QFETCH(QString, key);
    QFETCH(QVariant, expected);

    GuiSettings settings;
    settings.init(m_path);
    const QVariant actual = settings.property(property.toLatin1().constData());
    QVERIFY2(sameValue(actual, expected), qPrintable(actual.toString()));
    // Defaults come from code, with no key written.
    QVERIFY(!settings.containsKey(key));
    // Reading never creates the file.
    QVERIFY(!QFile::exists(m_path));
}

void TestGuiSettings::propertyWrites_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QVariant>("readBack");

    QTest::newRow("order mode") << "WorkflowOrderMode" << QVariant(1) << "WorkflowOrderMode"
                                << QByteArray("1") << QVariant(1);
    // setProperty converts the enumerator name to its number, so the file holds 1.
    QTest::newRow("order mode by enumerator") << "WorkflowOrderMode" << QVariant("FASTTRACK")
                                              << "WorkflowOrderMode" << QByteArray("1")
                                              << QVariant(1);
    QTest::newRow("skip incubation") << "SkipIncubationMode" << QVariant(0)
                                     << "SkipIncubationMode" << QByteArray("0") << QVariant(0);
    QTest::newRow("date format") << "DateFormat" << QVariant("dd.MM.yyyy") << "DateFormat"
                                 << QByteArray("dd.MM.yyyy") << QVariant("dd.MM.yyyy");
    QTest::newRow("language") << "SelectedLanguage" << QVariant("Deutsch") << "SelectedLanguage"
                              << QByteArray("Deutsch") << QVariant("Deutsch");
    QTest::newRow("locale") << "SelectedLocale" << QVariant("de_DE") << "SelectedLocale"
                            << QByteArray("de_DE") << QVariant("de_DE");
    QTest::newRow("uac") << "UacActive" << QVariant(false) << "UacActive" << QByteArray("false")
                         << QVariant(false);
    // The one property whose key has another name.
    QTest::newRow("id type") << "IdTypeMode" << QVariant(1) << "IdType" << QByteArray("1")
                             << QVariant(1);
    QTest::newRow("brightness") << "brightness" << QVariant(35) << "brightness"
                                << QByteArray("35") << QVariant(35);
    // Text that converts to an int is stored as a number, so "60" reads back as 60.
    QTest::newRow("brightness as text") << "brightness" << QVariant("60") << "brightness"
                                        << QByteArray("60") << QVariant(60);
    QTest::newRow("auto shutdown") << "DeviceAutoShutdownMode" << QVariant(2)
                                   << "DeviceAutoShutdownMode" << QByteArray("2") << QVariant(2);
    QTest::newRow("log out") << "UserLogOutMode" << QVariant(false) << "UserLogOutMode"
                             << QByteArray("false") << QVariant(false);
    QTest::newRow("ssh") << "SshServiceDisabled" << QVariant(false) << "SshServiceDisabled"
                         << QByteArray("false") << QVariant(false);
    QTest::newRow("studio") << "StudioCommunicationDisabled" << QVariant(false)
                            << "StudioCommunicationDisabled" << QByteArray("false")
                            << QVariant(false);
    QTest::newRow("connect") << "ConnectDisabled" << QVariant(false) << "ConnectDisabled"
                             << QByteArray("false") << QVariant(false);
    QTest::newRow("connect ip") << "ConnectIp" << QVariant("192.0.2.10") << "ConnectIp"
                                << QByteArray("192.0.2.10") << QVariant("192.0.2.10");
    QTest::newRow("connect port") << "ConnectPort" << QVariant(443) << "ConnectPort"
                                  << QByteArray("443") << QVariant(443);
    QTest::newRow("barcode check") << "CassetteBarcodeCheckEnabled" << QVariant(false)
                                   << "CassetteBarcodeCheckEnabled" << QByteArray("false")
                                   << QVariant(false);
    QTest::newRow("orientation check") << "OrientationCheckEnabled" << QVariant(false)
                                       << "OrientationCheckEnabled" << QByteArray("false")
                                       << QVariant(false);
}

void TestGuiSettings::propertyWrites()
{
    QFETCH(QString, property);
    QFETCH(QVariant, value);
    QFETCH(QString, key);
    QFETCH(QByteArray, stored);
    QFETCH(QVariant, readBack);

    GuiSettings writer;
    writer.init(m_path);
    // Captured after init, so only the write's lines are counted.
    const LogCapture log;
    QVERIFY(writer.setProperty(property.toLatin1().constData(), value));
    QCOMPARE(log.count(QtCriticalMsg), 0);

    // The raw text of the key in the file, e.g. false is stored as "false" and 35 as "35".
    QCOMPARE(iniValueOnDisk(m_path, key), stored);
    QVERIFY(writer.containsKey(key));

    // Nothing is cached: a second object on the same file sees the value at once.
    GuiSettings reader;
    reader.init(m_path);
    const QVariant actual = reader.property(property.toLatin1().constData());
    QVERIFY2(sameValue(actual, readBack), qPrintable(actual.toString()));
}

void TestGuiSettings::storedValues_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<QString>("criticalText");

    // Columns: file content, property, value read, and critical text expected (empty for none).
    // Out-of-range enumerations read as the default with a critical line; text that is not a
    // number reads as the default silently.
    QTest::newRow("order mode out of range")
        << QByteArray("[General]\nWorkflowOrderMode=2\n") << "WorkflowOrderMode" << QVariant(0)
        << "Order mode is not specified";
    QTest::newRow("order mode fast track")
        << QByteArray("[General]\nWorkflowOrderMode=1\n") << "WorkflowOrderMode" << QVariant(1)
        << QString();
    QTest::newRow("order mode not a number")
        << QByteArray("[General]\nWorkflowOrderMode=fast\n") << "WorkflowOrderMode" << QVariant(0)
        << QString();
    QTest::newRow("skip incubation out of range")
        << QByteArray("[General]\nSkipIncubationMode=5\n") << "SkipIncubationMode" << QVariant(1)
        << "Skip incubation mode is not specified";
    QTest::newRow("skip incubation negative")
        << QByteArray("[General]\nSkipIncubationMode=-1\n") << "SkipIncubationMode"
        << QVariant(1) << "Skip incubation mode is not specified";
    QTest::newRow("skip incubation not a number takes the default")
        << QByteArray("[General]\nSkipIncubationMode=x\n") << "SkipIncubationMode" << QVariant(1)
        << QString();
    // A stored 2 reads as 0 without a critical line, although setting 2 is refused (see
    // enumerationOutOfRangeIsRefused).
    QTest::newRow("id type 2 is patient")
        << QByteArray("[General]\nIdType=2\n") << "IdTypeMode" << QVariant(0) << QString();
    QTest::newRow("id type 1 is specimen")
        << QByteArray("[General]\nIdType=1\n") << "IdTypeMode" << QVariant(1) << QString();
    QTest::newRow("integer not a number takes the default")
        << QByteArray("[General]\nbrightness=bright\n") << "brightness" << QVariant(80)
        << QString();
    // FALSE, 0 and an empty value read false; the text "no" leaves ConnectDisabled true.
    QTest::newRow("bool FALSE") << QByteArray("[General]\nUacActive=FALSE\n") << "UacActive"
                                << QVariant(false) << QString();
    QTest::newRow("bool 0") << QByteArray("[General]\nUacActive=0\n") << "UacActive"
                            << QVariant(false) << QString();
    QTest::newRow("bool empty") << QByteArray("[General]\nUacActive=\n") << "UacActive"
                                << QVariant(false) << QString();
    QTest::newRow("bool other text") << QByteArray("[General]\nConnectDisabled=no\n")
                                     << "ConnectDisabled" << QVariant(true) << QString();
    // Only keys under [General] count; the same key in [Other] leaves the default.
    QTest::newRow("key outside General")
        << QByteArray("[Other]\nDateFormat=dd\n") << "DateFormat" << QVariant("yyyy-MM-dd")
        << QString();
    QTest::newRow("date format of the screen")
        << QByteArray("[General]\nDateFormat=yyyyMMdd\n") << "DateFormat" << QVariant("yyyyMMdd") << QString();
    QTest::newRow("date format with blanks and separators")
        << QByteArray("[General]\nDateFormat=dd. MM/yy\n") << "DateFormat" << QVariant("dd. MM/yy") << QString();
    // Formats with quoted text or a time are rejected on reading and replaced by the default, with
    // a critical line containing "Date format".
    QTest::newRow("date format with quoted text")
        << QByteArray("[General]\nDateFormat='=1+2'yyyy\n") << "DateFormat" << QVariant("yyyy-MM-dd")
        << "Date format";
    QTest::newRow("date format with a time")
        << QByteArray("[General]\nDateFormat=yyyy hh:mm\n") << "DateFormat" << QVariant("yyyy-MM-dd")
        << "Date format";
    // A file with a NUL byte and broken sections still reads, giving the default without a
    // critical line.
    QTest::newRow("broken file")
        << (QByteArray("\0", 1) + QByteArray("\xff[[==\n=\n[General\nDateFormat\n"))
        << "DateFormat"
        << QVariant("yyyy-MM-dd") << QString();
}

void TestGuiSettings::storedValues()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, property);
    QFETCH(QVariant, expected);
    QFETCH(QString, criticalText);

    QVERIFY(writeTextFile(m_path, content));
    GuiSettings settings;
    settings.init(m_path);
    // Captured after init, so only the property read is counted.
    const LogCapture log;
    const QVariant actual = settings.property(property.toLatin1().constData());
    QVERIFY2(sameValue(actual, expected), qPrintable(actual.toString()));
    // An empty criticalText means no critical line at all.
    if (criticalText.isEmpty()) {
        QCOMPARE(log.count(QtCriticalMsg), 0);
    } else {
        QCOMPARE(log.count(QtCriticalMsg), 1);
        QCOMPARE(log.count(QtCriticalMsg, criticalText), 1);
    }
}

void TestGuiSettings::deletedFileBringsDefaultsBack()
{
    GuiSettings settings;
    settings.init(m_path);
    settings.setDateFormat(QStringLiteral("dd.MM.yy"));
    settings.setIdType(Global::SpecimenId);
    QCOMPARE(settings.dateFormat(), QStringLiteral("dd.MM.yy"));
    QCOMPARE(settings.idType(), Global::SpecimenId);

    // The administration reset deletes the file.
    QVERIFY(QFile::remove(m_path));
    // Nothing is held in the object, so the next reads after the removal give the defaults again.
    QCOMPARE(settings.dateFormat(), QStringLiteral("yyyy-MM-dd"));
    QCOMPARE(settings.idType(), Global::PatientId);
    QVERIFY(!settings.containsKey(QStringLiteral("DateFormat")));
}

void TestGuiSettings::failedWriteIsLogged()
{
    QVERIFY(writeTextFile(m_path, "[General]\nDateFormat=dd.MM.yy\n"));
    GuiSettings settings;
    settings.init(m_path);
    const LogCapture log;
    {
        // Saves fail while refused is in scope; the setter runs inside it.
        const KT7Test::RefusedWrites refused;
        QVERIFY(refused.isValid());
        settings.setDateFormat(QStringLiteral("yy/MM/dd"));
    }
    QCOMPARE(log.count(QtCriticalMsg), 1);
    // The setter's own file and function, and the status as Qt names it.
    QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("guisettings.cpp ")), 1);
    QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("GuiSettings::setDateFormat")), 1);
    QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("failed: QSettings::AccessError")), 1);
    // The failed save leaves the earlier value on disk.
    QCOMPARE(iniValueOnDisk(m_path, QStringLiteral("DateFormat")), QByteArray("dd.MM.yy"));
}

void TestGuiSettings::settersAnswerWhetherStored_data()
{
    QTest::addColumn<bool>("writable");
    QTest::newRow("saved") << true;
    QTest::newRow("disk refuses writes") << false;
}

// Every setter that saves says whether the value reached the file, so that
// a screen announces only what was stored.
void TestGuiSettings::settersAnswerWhetherStored()
{
    QFETCH(bool, writable);
    // UacActive is stored as true, so setUacActive(false) is a real change.
    QVERIFY(writeTextFile(m_path, "[General]\nUacActive=true\n"));
    GuiSettings s;
    s.init(m_path);
    // Each a value other than the stored one or the default.
    const std::vector<std::pair<const char*, std::function<bool()>>> setters{
        {"WorkflowOrderMode", [&s] { return s.setWorkflowOrderMode(Global::FASTTRACK); }},
        {"SkipIncubationMode", [&s] { return s.setSkipIncubationMode(Global::SkipIncubationNotPossible); }},
        {"DateFormat", [&s] { return s.setDateFormat(QStringLiteral("dd.MM.yy")); }},
        {"SelectedLanguage", [&s] { return s.setSelectedLanguage(QStringLiteral("Deutsch")); }},
        {"SelectedLocale", [&s] { return s.setSelectedLocale(QStringLiteral("de_DE")); }},
        {"UacActive", [&s] { return s.setUacActive(false); }},
        {"IdType", [&s] { return s.setIdType(Global::SpecimenId); }},
        {"brightness", [&s] { return s.setBrightness(35); }},
        {"DeviceAutoShutdownMode", [&s] { return s.setDeviceAutoShutdownMode(2); }},
        {"UserLogOutMode", [&s] { return s.setUserLogOutMode(false); }},
        {"SshServiceDisabled", [&s] { return s.setSshServiceDisabled(false); }},
        {"StudioCommunicationDisabled", [&s] { return s.setStudioCommunicationDisabled(false); }},
        {"ConnectDisabled", [&s] { return s.setConnectDisabled(false); }},
        {"ConnectIp", [&s] { return s.setConnectIp(QStringLiteral("192.0.2.10")); }},
        {"ConnectPort", [&s] { return s.setConnectPort(443); }},
        {"CassetteBarcodeCheckEnabled", [&s] { return s.setCheckCassetteBarcode(false); }},
        {"OrientationCheckEnabled", [&s] { return s.setOrientationCheckEnabled(false); }},
    };
    // A snapshot, so the test can show that a refused run leaves the file unchanged byte for byte.
    const QByteArray before = KT7Test::readTextFile(m_path);
    const LogCapture log;
    {
        std::unique_ptr<KT7Test::RefusedWrites> refused;
        if (!writable) {
            refused = std::make_unique<KT7Test::RefusedWrites>();
            QVERIFY(refused->isValid());
        }
        // Every setter must answer writable; the key names the one that did not.
        for (const auto& [key, set] : setters)
            QVERIFY2(set() == writable, key);
    }
    if (!writable) {
        QCOMPARE(KT7Test::readTextFile(m_path), before);
        // One critical line for each of the 17 setters in the list.
        QCOMPARE(log.count(QtCriticalMsg), int(setters.size()));
        return;
    }
    QCOMPARE(iniValueOnDisk(m_path, QStringLiteral("ConnectPort")), QByteArray("443"));
    // Refused values are not stored either.
    QVERIFY(!s.setWorkflowOrderMode(static_cast<Global::TestMode>(5)));
    QVERIFY(!s.setDateFormat(QStringLiteral("hh:mm")));
    QCOMPARE(s.workflowOrderMode(), Global::FASTTRACK);
    QCOMPARE(s.dateFormat(), QStringLiteral("dd.MM.yy"));
}

void TestGuiSettings::groupsSavedTogether_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<bool>("roomToSpare");
    QTest::addColumn<QString>("setter");
    // Two rows per group: one with room for the first key only, one with room to spare.
    const struct
    {
        const char* group;
        const char* setter;
    } groups[] = {{"security", "GuiSettings::setSecurity"},
                  {"connect", "GuiSettings::setConnect"},
                  {"language", "GuiSettings::setLanguage"},
                  {"cassette checks", "GuiSettings::setCassetteChecks"}};
    for (const auto& group : groups) {
        // addRow builds the row name, e.g. "security, room for the first key only".
        QTest::addRow("%s, room for the first key only", group.group) << group.group << false << group.setter;
        QTest::addRow("%s, room to spare", group.group) << group.group << true << group.setter;
    }
}

// The keys a screen saves together are stored in one save, all or none: with
// room for a save of the first key alone and not for the whole, nothing is
// stored and the setter says so.
void TestGuiSettings::groupsSavedTogether()
{
    QFETCH(QString, group);
    QFETCH(bool, roomToSpare);
    QFETCH(QString, setter);
    // The first key of each group stored, the others at their defaults.
    QVERIFY(writeTextFile(m_path, "[General]\nSshServiceDisabled=true\nConnectDisabled=true\n"
                                  "SelectedLanguage=English\nCassetteBarcodeCheckEnabled=true\n"));
    const Values whole = groupValues(group);
    // The group's first key alone, used to size the room that a one-key save needs.
    const Values first{whole.front()};
    std::unique_ptr<KT7Test::BlockEdge> edge;
    if (!roomToSpare) {
        // BlockEdge pads the file with a Padding key to find a room size between the two saves;
        // problem() explains when it cannot.
        edge = std::make_unique<KT7Test::BlockEdge>(m_path, QStringLiteral("Padding"), first, whole);
        QVERIFY2(edge->isValid(), qPrintable(edge->problem()));
        // The premise: with this room a save of the first key alone lands, the whole one does not.
        QVERIFY(KT7Test::BlockEdge::landsWith(m_path, first, edge->room()));
        QVERIFY(!KT7Test::BlockEdge::landsWith(m_path, whole, edge->room()));
    }
    // Taken before the partition is filled, so a refused save must leave exactly this content.
    const QByteArray before = KT7Test::readTextFile(m_path);
    // The values the next start would read now, which a refused save must leave in place.
    const QVariantMap stored = readGroup(m_path, group);
    GuiSettings settings;
    settings.init(m_path);
    const LogCapture log;
    bool saved = false;
    {
        std::unique_ptr<KT7Test::FullPartition> full;
        // The partition is full only for the rows without spare room, and only for the duration of
        // the setter call.
        if (edge)
            full = std::make_unique<KT7Test::FullPartition>(QFileInfo(m_path).absolutePath(), edge->room());
        saved = setGroup(settings, group);
    }
    QCOMPARE(saved, roomToSpare);
    if (roomToSpare) {
        QCOMPARE(log.count(QtCriticalMsg), 0);
        const QVariantMap read = readGroup(m_path, group);
        for (const auto& [key, value] : whole) {
            // Each value is stored as its text, e.g. false as "false" and 443 as "443".
            QCOMPARE(iniValueOnDisk(m_path, key), value.toString().toLatin1());
            QVERIFY2(sameValue(read.value(key), value), qPrintable(key));
        }
        return;
    }
    // Nothing stored, one error line naming the setter and every key.
    QCOMPARE(KT7Test::readTextFile(m_path), before);
    QCOMPARE(log.count(QtCriticalMsg), 1);
    QCOMPARE(log.count(QtCriticalMsg, setter), 1);
    QStringList keys;
    for (const auto& value : whole)
        keys << value.first;
    // For the connect group this is "Writing ConnectDisabled, ConnectIp, ConnectPort to".
    QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("Writing %1 to").arg(keys.join(", "))), 1);
    // The object and the next start read what was stored before.
    QCOMPARE(readGroup(m_path, group), stored);
    for (const auto& [key, value] : whole)
        QCOMPARE(settings.property(key.toLatin1().constData()), stored.value(key));
}

// A value of the group out of its range refuses the whole group.
void TestGuiSettings::groupWithARefusedValueStoresNothing()
{
    QVERIFY(writeTextFile(m_path, "[General]\nConnectDisabled=true\n"));
    const QByteArray before = KT7Test::readTextFile(m_path);
    GuiSettings settings;
    settings.init(m_path);
    const LogCapture log;
    // 70000 is refused for ConnectPort, and with it the other two values of the group.
    QVERIFY(!settings.setConnect(false, QStringLiteral("192.0.2.10"), 70000));
    QCOMPARE(log.count(QtCriticalMsg), 1);
    QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("Refused 70000 for ConnectPort")), 1);
    QCOMPARE(KT7Test::readTextFile(m_path), before);
    QCOMPARE(settings.connectDisabled(), true);
    // ConnectIp was never stored, so it reads as its default.
    QCOMPARE(settings.connectIp(), QStringLiteral("127.0.0.1"));
}

void TestGuiSettings::enumerationOutOfRangeIsRefused_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("value");

    // -1 and 5 lie outside each enumeration. For IdType, 2 is also refused on writing, though a
    // stored 2 reads as 0.
    QTest::newRow("order mode 5") << "WorkflowOrderMode" << "WorkflowOrderMode" << 5;
    QTest::newRow("order mode -1") << "WorkflowOrderMode" << "WorkflowOrderMode" << -1;
    QTest::newRow("skip incubation 5") << "SkipIncubationMode" << "SkipIncubationMode" << 5;
    QTest::newRow("id type 5") << "IdTypeMode" << "IdType" << 5;
    QTest::newRow("id type 2") << "IdTypeMode" << "IdType" << 2;
}

// A peer writes any number; the stored value stays as it was.
void TestGuiSettings::enumerationOutOfRangeIsRefused()
{
    QFETCH(QString, property);
    QFETCH(QString, key);
    QFETCH(int, value);

    // Every key starts at a valid value other than its default, so any change would show.
    QVERIFY(writeTextFile(m_path, "[General]\nWorkflowOrderMode=1\nSkipIncubationMode=0\nIdType=1\n"));
    GuiSettings settings;
    settings.init(m_path);
    const QByteArray before = iniValueOnDisk(m_path, key);
    const LogCapture log;
    // The return value is ignored; only the log line and the file decide the result.
    settings.setProperty(property.toLatin1().constData(), value);
    QCOMPARE(log.count(QtCriticalMsg), 1);
    QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("Refused %1 for %2").arg(value).arg(key)), 1);
    QCOMPARE(iniValueOnDisk(m_path, key), before);
}

void TestGuiSettings::dateFormatOutsideTheChoicesIsRefused_data()
{
    QTest::addColumn<QString>("format");
    // Each value lies outside the accepted formats: quoted text, a time, a tab, no date letter, or
    // empty.
    QTest::newRow("quoted formula") << "'=cmd|'' /C calc''!A0'";
    QTest::newRow("quoted text after the date") << "yyyy-MM-dd' x'";
    QTest::newRow("time") << "hh:mm";
    QTest::newRow("tab") << "dd\tMM";
    QTest::newRow("no date letter") << "--";
    QTest::newRow("empty") << "";
}

// Written by a peer or a program: the stored format stays as it was.
void TestGuiSettings::dateFormatOutsideTheChoicesIsRefused()
{
    QFETCH(QString, format);
    QVERIFY(writeTextFile(m_path, "[General]\nDateFormat=dd.MM.yy\n"));
    GuiSettings settings;
    settings.init(m_path);
    const LogCapture log;
    settings.setProperty("DateFormat", format);
    // Only critical lines containing "refused" are counted here.
    QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("refused")), 1);
    QCOMPARE(iniValueOnDisk(m_path, QStringLiteral("DateFormat")), QByteArray("dd.MM.yy"));
    QCOMPARE(settings.dateFormat(), QStringLiteral("dd.MM.yy"));
}

void TestGuiSettings::signInLivesInMemoryOnly_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("inFile");
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QString>("signedIn");
    // Columns: property, value left in the file, value the object starts with, value after
    // sign-in. The file's value is ignored: CurrentRole starts empty and CurrentUser starts as
    // ADMIN.
    QTest::newRow("role") << "CurrentRole" << "Administrator" << "" << "Lab user";
    QTest::newRow("user") << "CurrentUser" << "mallory" << "ADMIN" << "anna";
}

void TestGuiSettings::signInLivesInMemoryOnly()
{
    QFETCH(QString, property);
    QFETCH(QString, inFile);
    QFETCH(QString, initial);
    QFETCH(QString, signedIn);
    const QByteArray name = property.toLatin1();
    // A value in the file, as an older program or any writer of the file left it.
    QVERIFY(KT7Test::writeTextFile(m_path, QStringLiteral("[General]\n%1=%2\n").arg(property, inFile).toUtf8()));
    GuiSettings settings;
    settings.init(m_path);
    QCOMPARE(settings.property(name.constData()).toString(), initial);

    const QByteArray before = KT7Test::readTextFile(m_path);
    // The set succeeds and shows on this object, yet the file stays as it was.
    QVERIFY(settings.setProperty(name.constData(), signedIn));
    QCOMPARE(settings.property(name.constData()).toString(), signedIn);
    QCOMPARE(KT7Test::readTextFile(m_path), before);
    // Another object on the same file knows no one signed in.
    GuiSettings other;
    other.init(m_path);
    QCOMPARE(other.property(name.constData()).toString(), initial);
}

QTEST_GUILESS_MAIN(TestGuiSettings)
#include "tst_guisettings.moc"
