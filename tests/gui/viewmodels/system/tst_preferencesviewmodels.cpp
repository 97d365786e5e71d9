/*
 * Tests the preference view models for language, brightness, date and time, order mode and
 * shutdown. They run over the test context's real settings files, its event log, fake `date` and
 * `hwclock` tools, and one shared idle watchdog. `prepare` fills the language folder, records the
 * backlight path and initialises the watchdog from `ShutDownViewModel` defaults. `cleanup`
 * restores the tool exit codes and backlight path that single tests change. Helpers read GUI
 * settings straight from disk, so checks see what was written rather than what a model holds. The
 * failure tests refuse writes or tool runs and then check that nothing else changed.
 */
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QtTest>

#include <cerrno>

#include "common/guisettings.h"
#include "common/instrumentstatus.h"
#include "common/kt7settings.h"
#include "common/settings_system.h"
#include "common/settingsdevice.h"
#include "gui/shell/eventlistenerfilter.h"
#include "gui/shell/languagetranslation.h"
#include "gui/viewmodels/system/brightnessviewmodel.h"
#include "gui/viewmodels/system/datetimeviewmodel.h"
#include "gui/viewmodels/system/languageviewmodel.h"
#include "gui/viewmodels/system/ordermodeviewmodel.h"
#include "gui/viewmodels/system/shutdownviewmodel.h"
#include "servicecollection/servicecollection.h"
#include "tests/support/fullpartition/fullpartition.h"
#include "tests/support/inifiletext.h"
#include "tests/support/pseudolanguage/testlanguages.h"
#include "tests/support/screencontext/screencontexttest.h"

using KT7Test::EventLogEntry;
using KT7Test::iniValueOnDisk;
using KT7Test::ScreenContext;

namespace {

// Name of the pseudo language, placed last in the sorted language list.
const QString kPseudoName = KT7Test::pseudoLanguageName();

// "number|header" of every event-log row, oldest first.
QStringList events(const QList<EventLogEntry>& log)
{
    // One "number|action" row per entry, so a whole log compares as a single list.
    QStringList rows;
    for (const EventLogEntry& entry : log)
        rows << QStringLiteral("%1|%2").arg(entry.number).arg(entry.action);
    return rows;
}

QStringList rows(const QStringListModel* model)
{
    // A null model gives "<no model>", so a comparison fails visibly instead of dereferencing
    // null.
    return model ? model->stringList() : QStringList{QStringLiteral("<no model>")};
}

} // namespace

// The viewmodels of the preference and instrument settings screens over
// the real settings files, event log, fake clock tools and the idle watchdog.
class TestPreferencesViewModels : public KT7Test::ScreenContextTest
{
    Q_OBJECT

private slots:
    void cleanup();

    void languageListIsTheFolderSorted();
    void choosingALanguageInstallsStoresAndLogs();
    void languageNotInstalledIsNotLogged_data();
    void languageNotInstalledIsNotLogged();

    void brightnessFromBacklightIsShownAndStored();
    void everySliderValueReachesBacklightAndSettings();
    void unwritableBacklightStillStoresTheSetting();
    void brightnessWithoutContextIsOnlyHeld();

    void entryTakesTheClockAndStoredFormat();
    void saveSetsTheClock_data();
    void saveSetsTheClock();
    void dateFormatOnFullCardSetsNothing();
    void dateFormatOnACardThatTakesNoNewName_data();
    void dateFormatOnACardThatTakesNoNewName();
    void failingClockToolIsReported_data();
    void failingClockToolIsReported();

    void orderModeCommitsOnlyAChange_data();
    void orderModeCommitsOnlyAChange();

    void shutdownDefaultsOfAnEmptyFile();
    void thirtyMinutesRestartsTheWatchdog();
    void offStopsTheWatchdog_data();
    void offStopsTheWatchdog();
    void touchingTheCheckedOptionChangesNothing();
    void gettersFollowTheFile();

private:
    void prepare(ScreenContext& context) override;

    KT7Settings& settings() { return *context().collection().settings(); }
    QString guiFile() { return context().gui().filePath(); }
    // Reads the key from the GUI file on disk; a null result means the key was never written.
    QByteArray guiValue(const QString& key) { return iniValueOnDisk(guiFile(), key); }
    QString backlight() { return settings().settingsSystem()->brightnessFilePath(); }

    // Parent handed to `EventListenerFilter::instance`; it lives as long as the test object.
    QObject m_watchdogOwner;
    EventListenerFilter* m_watchdog = nullptr;
    // Backlight path as `prepare` found it, restored by `cleanup` after tests that point it
    // elsewhere.
    QString m_backlight;
};

void TestPreferencesViewModels::prepare(ScreenContext& context)
{
    // The language folder must be filled before any `LanguageViewModel::init` lists it.
    QVERIFY(KT7Test::fillLanguageFolder(context.collection().settings()->settingsDevice()->getLanguagePath()));

    m_backlight = context.collection().settings()->settingsSystem()->brightnessFilePath();
    m_watchdog = EventListenerFilter::instance(&m_watchdogOwner);
    QVERIFY(m_watchdog);
    // Limits come from two fresh `ShutDownViewModel` objects, so the watchdog starts from the same
    // defaults the screen shows on an empty file.
    m_watchdog->init(ShutDownViewModel().getShutdownTimeList(), ShutDownViewModel().getUserLogoffTime(), &context);
    context.collection().iswStatus()->setState(InstrumentStatus::DeviceReady);
}

void TestPreferencesViewModels::cleanup()
{
    // `failingClockToolIsReported` sets nonzero exit codes; they are put back to 0 after every
    // test.
    context().tools().setExitCode(QStringLiteral("date"), 0);
    context().tools().setExitCode(QStringLiteral("hwclock"), 0);
    settings().settingsSystem()->setBrightnessFilePath(m_backlight);
}

void TestPreferencesViewModels::languageListIsTheFolderSorted()
{
    LanguageTranslation translation(nullptr, &context());
    LanguageViewModel model(nullptr, &translation);
    // There is no list before `init`.
    QVERIFY(!model.getLanguageList());
    model.init(&context());
    // "Broken" is listed even though choosing it installs nothing (see
    // `languageNotInstalledIsNotLogged`).
    const QStringList sorted{"Broken", "Deutsch", "English", kPseudoName};
    QCOMPARE(rows(model.getLanguageList()), sorted);
    QCOMPARE(model.property("languageList").value<QStringListModel*>(), model.getLanguageList());

    QStringListModel* list = model.getLanguageList();
    model.deinit();
    // `deinit` empties the list model but keeps the same object, so a view bound to it stays
    // valid.
    QCOMPARE(list->rowCount(), 0);
    // The same model is filled again, sorted.
    model.init(&context());
    QCOMPARE(model.getLanguageList(), list);
    QCOMPARE(rows(list), sorted);
    model.deinit();
}

void TestPreferencesViewModels::choosingALanguageInstallsStoresAndLogs()
{
    LanguageTranslation translation(nullptr, &context());
    LanguageViewModel model(nullptr, &translation);
    model.init(&context());
    QSignalSpy changed(&translation, &LanguageTranslation::languageChanged);

    model.setLanguage(QStringLiteral("Deutsch"));
    // The German translator is now installed, so the source text comes back translated.
    QCOMPARE(QCoreApplication::translate("Language", "SELECT Language"), QStringLiteral("SPRACHE WÄHLEN"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(guiValue(QStringLiteral("SelectedLanguage")), QByteArray("Deutsch"));
    QCOMPARE(guiValue(QStringLiteral("SelectedLocale")), QByteArray("de_DE"));
    QCOMPARE(events(context().eventLog()), QStringList{"5007|Language changed successfully to Deutsch"});

    // Again: installed and logged once more, the settings not rewritten.
    const QByteArray stored = KT7Test::readTextFile(guiFile());
    const QDateTime written = QFileInfo(guiFile()).lastModified();
    // Waits 20 ms so that a rewrite of the GUI file would show up as a new modification time.
    QTest::qWait(20);
    model.setLanguage(QStringLiteral("Deutsch"));
    QCOMPARE(changed.count(), 2);
    QCOMPARE(KT7Test::readTextFile(guiFile()), stored);
    QCOMPARE(QFileInfo(guiFile()).lastModified(), written);
    QCOMPARE(events(context().eventLog()),
             (QStringList{"5007|Language changed successfully to Deutsch",
                          "5007|Language changed successfully to Deutsch"}));

    model.setLanguage(kPseudoName);
    // The pseudo language wraps untranslated text in brackets and stores locale `en_XA`.
    QCOMPARE(QCoreApplication::translate("Language", "SELECT Language"), QStringLiteral("\u27e6SELECT Language\u27e7"));
    QCOMPARE(guiValue(QStringLiteral("SelectedLocale")), QByteArray("en_XA"));
    QCOMPARE(context().eventLog().size(), 3);
    model.deinit();
}

// A broken file, an unknown name and an empty name all install nothing, so no event is logged and
// text stays untranslated.
void TestPreferencesViewModels::languageNotInstalledIsNotLogged_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("broken file") << "Broken";
    QTest::newRow("not in the folder") << "Klingon";
    QTest::newRow("empty name") << "";
}

void TestPreferencesViewModels::languageNotInstalledIsNotLogged()
{
    QFETCH(QString, language);
    LanguageTranslation translation(nullptr, &context());
    LanguageViewModel model(nullptr, &translation);
    model.init(&context());
    model.setLanguage(language);
    QCOMPARE(events(context().eventLog()), QStringList());
    QCOMPARE(QCoreApplication::translate("Language", "SELECT Language"), QStringLiteral("SELECT Language"));
    model.deinit();
}

void TestPreferencesViewModels::brightnessFromBacklightIsShownAndStored()
{
    QVERIFY(KT7Test::writeTextFile(backlight(), "57\n"));
    BrightnessViewModel model;
    QSignalSpy changed(&model, &BrightnessViewModel::brightnessChanged);
    // 80 is held before entry; `init` replaces it with 57 from the backlight, emits once and
    // stores 57 in the GUI file.
    QCOMPARE(model.getBrightness(), 80);
    model.init(&context());
    QCOMPARE(model.getBrightness(), 57);
    QCOMPARE(model.property("brightness").toInt(), 57);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(KT7Test::readTextFile(backlight()).trimmed(), QByteArray("57"));
    QCOMPARE(guiValue(QStringLiteral("brightness")), QByteArray("57"));
}

void TestPreferencesViewModels::everySliderValueReachesBacklightAndSettings()
{
    QVERIFY(KT7Test::writeTextFile(backlight(), "80"));
    BrightnessViewModel model;
    model.init(&context());
    // The backlight matched the held value: nothing written on entry.
    QVERIFY(guiValue(QStringLiteral("brightness")).isNull());
    QSignalSpy changed(&model, &BrightnessViewModel::brightnessChanged);
    // Values 79 down to 10 make 70 changes (79 − 10 + 1); each must reach both the backlight file
    // and the GUI file before the next.
    for (int value = 79; value >= 10; --value) {
        QVERIFY(model.setProperty("brightness", value));
        QCOMPARE(KT7Test::readTextFile(backlight()).trimmed(), QByteArray::number(value));
        QCOMPARE(guiValue(QStringLiteral("brightness")), QByteArray::number(value));
    }
    QCOMPARE(changed.count(), 70);
    QCOMPARE(changed.last().first().toInt(), 10);
    // The same value again is no change.
    QVERIFY(model.setProperty("brightness", 10));
    QCOMPARE(changed.count(), 70);
}

void TestPreferencesViewModels::unwritableBacklightStillStoresTheSetting()
{
    // A path under a folder that does not exist, so the backlight cannot be written.
    const QString missing = context().root().path(QStringLiteral("/sys/class/backlight/gone/brightness"));
    settings().settingsSystem()->setBrightnessFilePath(missing);
    BrightnessViewModel model;
    QSignalSpy changed(&model, &BrightnessViewModel::brightnessChanged);
    model.init(&context());
    // An unreadable backlight leaves the held default of 80.
    QCOMPARE(model.getBrightness(), 80);
    QVERIFY(model.setProperty("brightness", 42));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(guiValue(QStringLiteral("brightness")), QByteArray("42"));
    // The setting is stored and signalled, yet the missing backlight file is not created.
    QVERIFY(!QFileInfo::exists(missing));
}

void TestPreferencesViewModels::brightnessWithoutContextIsOnlyHeld()
{
    QVERIFY(KT7Test::writeTextFile(backlight(), "80"));
    BrightnessViewModel model;
    QSignalSpy changed(&model, &BrightnessViewModel::brightnessChanged);
    // Without a context the value is only held: the backlight stays "80" and the GUI file is never
    // created.
    model.init(nullptr);
    QVERIFY(model.setProperty("brightness", 33));
    QCOMPARE(model.getBrightness(), 33);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(KT7Test::readTextFile(backlight()), QByteArray("80"));
    QVERIFY(!QFileInfo::exists(guiFile()));
}

void TestPreferencesViewModels::entryTakesTheClockAndStoredFormat()
{
    context().gui().setDateFormat(QStringLiteral("dd.MM.yyyy"));
    DateTimeViewModel model;
    QSignalSpy days(&model, &DateTimeViewModel::dayChanged);
    QSignalSpy formats(&model, &DateTimeViewModel::dateFormatChanged);
    const QDateTime before = QDateTime::currentDateTime();
    model.init(&context());
    const QDateTime after = QDateTime::currentDateTime();
    const QDateTime shown(QDate(model.getYear(), model.getMonth(), model.getDay()),
                          QTime(model.getHour(), model.getMinute()));
    // The model holds minutes only, so the lower bound drops the seconds and one more second. For
    // example, a start at 10:15:42.3 gives 10:14:59.3, which a shown 10:15 still passes.
    QVERIFY2(shown >= before.addSecs(-before.time().second() - 1) && shown <= after,
             qPrintable(shown.toString()));
    QCOMPARE(days.count(), 1);
    // Held as stored; the screen offers its first format for one it does not know.
    QCOMPARE(model.getDateFormat(), QStringLiteral("dd.MM.yyyy"));
    QCOMPARE(formats.count(), 0);
    // Entry reads the clock without calling the `date` tool.
    QCOMPARE(context().tools().calls(QStringLiteral("date")).size(), 0);
}

void TestPreferencesViewModels::saveSetsTheClock_data()
{
    // The arrows set each field on its own, so any day stands in any month.
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("year");
    QTest::addColumn<bool>("valid");
    // A row is valid exactly when the day exists in that month and year.
    QTest::newRow("30 April") << 30 << 4 << 2031 << true;
    QTest::newRow("29 February of a leap year") << 29 << 2 << 2032 << true;
    QTest::newRow("31 April") << 31 << 4 << 2031 << false;
    QTest::newRow("31 June") << 31 << 6 << 2031 << false;
    QTest::newRow("29 February of a common year") << 29 << 2 << 2031 << false;
    QTest::newRow("30 February of a leap year") << 30 << 2 << 2032 << false;
}

void TestPreferencesViewModels::saveSetsTheClock()
{
    QFETCH(int, day);
    QFETCH(int, month);
    QFETCH(int, year);
    QFETCH(bool, valid);
    DateTimeViewModel model;
    model.init(&context());
    QVERIFY(model.setProperty("year", year));
    QVERIFY(model.setProperty("month", month));
    QVERIFY(model.setProperty("day", day));
    QVERIFY(model.setProperty("hour", 12));
    QVERIFY(model.setProperty("minute", 5));
    QSignalSpy shown(&model, &DateTimeViewModel::showNotification);
    QSignalSpy back(&model, &DateTimeViewModel::back);

    // The save is triggered by emitting the model's own signal with the chosen format.
    emit model.saveSelectedDateFormat(QStringLiteral("yyyyMMdd"));

    QCOMPARE(shown.count(), 1);
    if (valid) {
        // Month and day are zero-padded to two digits, so 29 February 2032 gives "2032-02-29
        // 12:05:00".
        const QString set = QStringLiteral("%1-%2-%3 12:05:00")
                                .arg(year)
                                .arg(month, 2, 10, QLatin1Char('0'))
                                .arg(day, 2, 10, QLatin1Char('0'));
        QCOMPARE(context().tools().callOrder(), (QStringList{"date --set " + set, "hwclock --systohc"}));
        // `date` gets "--set" and the whole date-time as one argument, not split at the space.
        QCOMPARE(context().tools().calls(QStringLiteral("date")).value(0), (QStringList{"--set", set}));
        QCOMPARE(shown.first().at(1).toInt(), 3004);
        QCOMPARE(guiValue(QStringLiteral("DateFormat")), QByteArray("yyyyMMdd"));
        QCOMPARE(back.count(), 1);
        QCOMPARE(events(context().eventLog()), QStringList{"3004|Date and time changed successfully"});
    } else {
        QCOMPARE(context().tools().callOrder(), QStringList());
        QCOMPARE(shown.first().at(1).toInt(), 2000);
        QCOMPARE(shown.first().at(4).toString(), QStringLiteral("Invalid date"));
        // An invalid date stops before the format is saved, so the GUI file is not even created.
        QVERIFY(!QFileInfo::exists(guiFile()));
        QCOMPARE(back.count(), 0);
    }
}

void TestPreferencesViewModels::dateFormatOnFullCardSetsNothing()
{
    context().gui().setDateFormat(QStringLiteral("yyyy-MM-dd"));
    const QByteArray before = KT7Test::readTextFile(guiFile());
    DateTimeViewModel model;
    model.init(&context());
    QSignalSpy shown(&model, &DateTimeViewModel::showNotification);
    QSignalSpy back(&model, &DateTimeViewModel::back);
    {
        // The GUI folder's card has no room while the save runs; refusal ends when `full` leaves
        // scope.
        const KT7Test::FullPartition full(QFileInfo(guiFile()).absolutePath(), 0);
        emit model.saveSelectedDateFormat(QStringLiteral("yyyyMMdd"));
    }
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.first().at(1).toInt(), 2000);
    QCOMPARE(shown.first().at(4).toString(), QStringLiteral("Date format not saved"));
    // Nothing changed: neither the clock nor the file, and the screen stays on the stored format.
    QCOMPARE(context().tools().callOrder(), QStringList());
    QCOMPARE(KT7Test::readTextFile(guiFile()), before);
    QCOMPARE(model.getDateFormat(), QStringLiteral("yyyy-MM-dd"));
    QCOMPARE(back.count(), 0);
    QCOMPARE(events(context().eventLog()), QStringList{"2000|System error"});
    QCOMPARE(context().eventLog().last().info, QStringLiteral("Date format not saved"));
    // A fresh `GuiSettings` reads the file anew, so this check does not rest on any in-memory
    // copy.
    GuiSettings fresh;
    fresh.init(guiFile());
    QCOMPARE(fresh.dateFormat(), QStringLiteral("yyyy-MM-dd"));
}

// A card with no free block takes no new folder, a read-only one no new
// name. The clock needs no room on the card: the format it holds already is
// stored, and the clock is set; another format is not saved, and the clock
// stays as it is.
void TestPreferencesViewModels::dateFormatOnACardThatTakesNoNewName_data()
{
    QTest::addColumn<int>("refused");
    QTest::addColumn<QString>("held");
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("saved");
    QTest::newRow("no free block, the format held") << ENOSPC << "yyyyMMdd" << "yyyyMMdd" << true;
    QTest::newRow("read-only, the format held") << EROFS << "yyyyMMdd" << "yyyyMMdd" << true;
    // A file without the key holds the default.
    QTest::newRow("read-only, the default of a file without it") << EROFS << QString() << "yyyy-MM-dd" << true;
    QTest::newRow("no free block, another format") << ENOSPC << "yyyyMMdd" << "dd.MM.yyyy" << false;
    QTest::newRow("read-only, another format") << EROFS << "yyyyMMdd" << "dd.MM.yyyy" << false;
}

void TestPreferencesViewModels::dateFormatOnACardThatTakesNoNewName()
{
    QFETCH(int, refused);
    QFETCH(QString, held);
    QFETCH(QString, format);
    QFETCH(bool, saved);
    // Only rows with a held format write the key; the next line confirms the key's presence on
    // disk before the save.
    if (!held.isNull())
        QVERIFY(context().gui().setDateFormat(held));
    QCOMPARE(context().gui().containsKey(QStringLiteral("DateFormat")), !held.isNull());
    const QByteArray before = KT7Test::readTextFile(guiFile());
    DateTimeViewModel model;
    model.init(&context());
    QVERIFY(model.setProperty("year", 2031));
    QVERIFY(model.setProperty("month", 3));
    QVERIFY(model.setProperty("day", 4));
    QVERIFY(model.setProperty("hour", 12));
    QVERIFY(model.setProperty("minute", 5));
    QSignalSpy shown(&model, &DateTimeViewModel::showNotification);
    QSignalSpy back(&model, &DateTimeViewModel::back);
    {
        KT7Test::FullPartition full(QFileInfo(guiFile()).absolutePath(), 0);
        // New names in the folder fail with the row's errno, while existing files stay writable.
        full.refuseNewNames(refused);
        emit model.saveSelectedDateFormat(format);
    }
    QCOMPARE(shown.count(), 1);
    // The file bytes stay the same in every row: when saved, the format equals what the file
    // already held.
    QCOMPARE(KT7Test::readTextFile(guiFile()), before);
    if (saved) {
        QCOMPARE(shown.first().at(1).toInt(), 3004);
        QCOMPARE(context().tools().callOrder(),
                 (QStringList{"date --set 2031-03-04 12:05:00", "hwclock --systohc"}));
        QCOMPARE(back.count(), 1);
    } else {
        QCOMPARE(shown.first().at(1).toInt(), 2000);
        QCOMPARE(shown.first().at(4).toString(), QStringLiteral("Date format not saved"));
        QCOMPARE(context().tools().callOrder(), QStringList());
        QCOMPARE(back.count(), 0);
    }
    // The model ends on the held format, or on the default when the file had no key.
    QCOMPARE(model.getDateFormat(), held.isNull() ? format : held);
}

void TestPreferencesViewModels::failingClockToolIsReported_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QStringList>("ran");
    // A failing `date` stops the chain before `hwclock`; a failing `hwclock` runs after `date`.
    QTest::newRow("date") << "date" << QStringList{"date --set 2031-04-30 12:05:00"};
    QTest::newRow("hwclock") << "hwclock" << QStringList{"date --set 2031-04-30 12:05:00", "hwclock --systohc"};
}

void TestPreferencesViewModels::failingClockToolIsReported()
{
    QFETCH(QString, tool);
    QFETCH(QStringList, ran);
    context().tools().setExitCode(tool, 1);
    DateTimeViewModel model;
    model.init(&context());
    model.setProperty("year", 2031);
    model.setProperty("month", 4);
    model.setProperty("day", 30);
    model.setProperty("hour", 12);
    model.setProperty("minute", 5);
    QSignalSpy shown(&model, &DateTimeViewModel::showNotification);
    QSignalSpy back(&model, &DateTimeViewModel::back);

    emit model.saveSelectedDateFormat(QStringLiteral("yyyyMMdd"));

    QCOMPARE(context().tools().callOrder(), ran);
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.first().at(1).toInt(), 2000);
    QCOMPARE(shown.first().at(4).toString(), QStringLiteral("Date and time not set"));
    // The clock failure is reported, yet the format is still stored and the screen still goes
    // back.
    QCOMPARE(guiValue(QStringLiteral("DateFormat")), QByteArray("yyyyMMdd"));
    QCOMPARE(back.count(), 1);
}

void TestPreferencesViewModels::orderModeCommitsOnlyAChange_data()
{
    QTest::addColumn<bool>("controlledByGui");
    QTest::addColumn<bool>("changed");
    QTest::newRow("device file, changed") << false << true;
    QTest::newRow("device file, unchanged") << false << false;
    QTest::newRow("GUI file, changed") << true << true;
    QTest::newRow("GUI file, unchanged") << true << false;
}

void TestPreferencesViewModels::orderModeCommitsOnlyAChange()
{
    QFETCH(bool, controlledByGui);
    QFETCH(bool, changed);
    SettingsDevice* device = settings().settingsDevice();
    const QString deviceFile = device->filePath();
    // The barcode key lives in the GUI file or under `Cassette/` in the device file, depending on
    // which one controls it; the other file must stay untouched.
    const QString barcodeKey = controlledByGui ? QStringLiteral("CassetteBarcodeCheckEnabled")
                                               : QStringLiteral("Cassette/cassetteBarcodeCheckEnabled");
    const QString orientationKey = controlledByGui ? QStringLiteral("OrientationCheckEnabled")
                                                   : QStringLiteral("Cassette/orientationCheckEnabled");
    const QString file = controlledByGui ? guiFile() : deviceFile;
    const QString otherFile = controlledByGui ? deviceFile : guiFile();
    // The barcode check on, the orientation check set apart.
    device->setCassetteBarcodeCheckControlledByGui(controlledByGui);
    device->setCheckCassetteBarcode(true);
    device->setOrientationCheckEnabled(false);
    const QByteArray otherBefore = KT7Test::readTextFile(otherFile);

    OrderModeViewModel model;
    model.init(&context());
    // Mode 1 is shown because the barcode check is on.
    QCOMPARE(model.getMode(), 1);
    QSignalSpy modes(&model, &OrderModeViewModel::modeChanged);
    if (changed)
        QVERIFY(model.setProperty("mode", 0));
    // Disk checks come only after `deinit`, and with no change the barcode key must still read
    // "true".
    model.deinit();

    QCOMPARE(modes.count(), changed ? 1 : 0);
    QCOMPARE(iniValueOnDisk(file, barcodeKey), QByteArray(changed ? "false" : "true"));
    // The orientation key stays "false" in both rows, because mode 0 turns it off and an unchanged
    // mode leaves it as set above.
    QCOMPARE(iniValueOnDisk(file, orientationKey), QByteArray("false"));
    QCOMPARE(KT7Test::readTextFile(otherFile), otherBefore);
    QCOMPARE(device->getCheckCassetteBarcode(), !changed);
    QCOMPARE(events(context().eventLog()),
             changed ? QStringList{"5008|Ordermode changed successfully to No Cassette Barcode Check"}
                     : QStringList());

    // Back to "with": both switches on, the other mode's text.
    model.init(&context());
    if (changed) {
        QVERIFY(model.setProperty("mode", 1));
        model.deinit();
        // Choosing mode 1 again turns the orientation check back on as well.
        QCOMPARE(iniValueOnDisk(file, orientationKey), QByteArray("true"));
        QCOMPARE(events(context().eventLog()).value(1),
                 QStringLiteral("5008|Ordermode changed successfully to With Cassette Barcode Check"));
    }
    // The device file controls the barcode check again for the tests that follow.
    device->setCassetteBarcodeCheckControlledByGui(false);
}

void TestPreferencesViewModels::shutdownDefaultsOfAnEmptyFile()
{
    ShutDownViewModel model;
    model.init(&context());
    QVERIFY(!QFileInfo::exists(guiFile()));
    // An empty file gives mode 3, log-out mode 1 and access control on, and reading these defaults
    // writes nothing.
    QCOMPARE(model.property("deviceShutdownMode").toInt(), 3);
    QCOMPARE(model.property("userLogOutMode").toInt(), 1);
    QCOMPARE(model.property("isUacActive").toBool(), true);
    // The shutdown mode indexes this list: mode 3 gives 120, mode 1 gives 30 and mode 0 gives −1,
    // as the watchdog limits below show.
    QCOMPARE(model.getShutdownTimeList(), (QList<int>{-1, 30, 60, 120}));
    QCOMPARE(model.getUserLogoffTime(), 10);
    QVERIFY(!QFileInfo::exists(guiFile()));
}

void TestPreferencesViewModels::thirtyMinutesRestartsTheWatchdog()
{
    m_watchdog->setNotifyIntervals();
    ShutDownViewModel model;
    model.init(&context());
    QCOMPARE(m_watchdog->shutdownLimit(), 120);
    // Two counts make the idle counter nonzero, so the reset to 0 below can be seen.
    m_watchdog->countDownCounter();
    m_watchdog->countDownCounter();
    QVERIFY(m_watchdog->idleCounter() >= 2);
    QSignalSpy modes(&model, &ShutDownViewModel::deviceShutdownModeChanged);

    model.setDeviceShutdownMode(1);

    QCOMPARE(guiValue(QStringLiteral("DeviceAutoShutdownMode")), QByteArray("1"));
    QCOMPARE(modes.count(), 1);
    // A new shutdown mode reloads the limit, resets the idle count and keeps the timer running.
    QCOMPARE(m_watchdog->shutdownLimit(), 30);
    QCOMPARE(m_watchdog->idleCounter(), 0);
    QVERIFY(m_watchdog->timer().isActive());
}

void TestPreferencesViewModels::offStopsTheWatchdog_data()
{
    QTest::addColumn<bool>("uac");
    QTest::addColumn<int>("logOut");
    QTest::addColumn<bool>("counting");
    // Log-out off or access control off each leave nothing to count; only both on keep the
    // 10-minute log-off limit and a running timer.
    QTest::newRow("log-out off") << true << 0 << false;
    QTest::newRow("access control off") << false << 1 << false;
    QTest::newRow("log-out on") << true << 1 << true;
}

void TestPreferencesViewModels::offStopsTheWatchdog()
{
    QFETCH(bool, uac);
    QFETCH(int, logOut);
    QFETCH(bool, counting);
    context().gui().setUacActive(uac);
    ShutDownViewModel model;
    model.init(&context());
    QCOMPARE(model.property("isUacActive").toBool(), uac);
    model.setUserLogOutMode(logOut);
    model.setDeviceShutdownMode(0);

    QCOMPARE(guiValue(QStringLiteral("DeviceAutoShutdownMode")), QByteArray("0"));
    // Log-out mode 1 equals the default, so no key is written; mode 0 is stored as "false".
    QCOMPARE(guiValue(QStringLiteral("UserLogOutMode")), logOut ? QByteArray() : QByteArray("false"));
    // Mode 0 picks −1 from the time list, so there is no shutdown limit.
    QCOMPARE(m_watchdog->shutdownLimit(), -1);
    QCOMPARE(m_watchdog->logOffLimit(), counting ? 10 : -1);
    QCOMPARE(m_watchdog->timer().isActive(), counting);
}

void TestPreferencesViewModels::touchingTheCheckedOptionChangesNothing()
{
    m_watchdog->setNotifyIntervals();
    ShutDownViewModel model;
    model.init(&context());
    QCOMPARE(model.property("deviceShutdownMode").toInt(), 3);
    QCOMPARE(model.property("userLogOutMode").toInt(), 1);
    m_watchdog->countDownCounter();
    const int idle = m_watchdog->idleCounter();
    QSignalSpy modes(&model, &ShutDownViewModel::deviceShutdownModeChanged);
    QSignalSpy logOuts(&model, &ShutDownViewModel::userLogOutModeChanged);

    // Both values equal the current ones, so nothing is written, nothing is signalled and the idle
    // count is kept.
    model.setDeviceShutdownMode(3);
    model.setUserLogOutMode(1);

    QVERIFY(!QFileInfo::exists(guiFile()));
    QCOMPARE(modes.count(), 0);
    QCOMPARE(logOuts.count(), 0);
    QCOMPARE(m_watchdog->idleCounter(), idle);
}

void TestPreferencesViewModels::gettersFollowTheFile()
{
    ShutDownViewModel model;
    model.init(&context());
    QCOMPARE(model.getDeviceShutdownMode(), 3);
    // The file is changed behind the model; the getters below must read the new values, so they
    // follow the file rather than a copy taken at `init`.
    context().gui().setDeviceAutoShutdownMode(2);
    context().gui().setUserLogOutMode(false);
    context().gui().setUacActive(false);
    QCOMPARE(model.getDeviceShutdownMode(), 2);
    QCOMPARE(model.getUserLogOutMode(), 0);
    QCOMPARE(model.getUacActive(), false);
    // Held now: choosing what the file says is no change.
    QSignalSpy modes(&model, &ShutDownViewModel::deviceShutdownModeChanged);
    model.setDeviceShutdownMode(2);
    QCOMPARE(modes.count(), 0);
}

QTEST_MAIN(TestPreferencesViewModels)
#include "tst_preferencesviewmodels.moc"
