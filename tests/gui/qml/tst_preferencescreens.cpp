/*
 * Drives the language, brightness, date and time, order mode and shut-down screens in the
 * program's window, then checks what reaches disk and the program's state. That covers the GUI and
 * device settings files, the backlight file, the event log, recorded tool calls and the watchdog's
 * limits. prepare fills the language folder and keeps the backlight path; prepareCase resets the
 * backlight to 80 and turns both cassette checks on before each case. Full-card cases tap while a
 * FullPartition limits room in the file's folder, sometimes with a BlockEdge room that fits the
 * first key but not both. checkNotSaved then expects the file byte for byte as before.
 */
#include <QQuickItem>
#include <QSignalSpy>
#include <QtTest>

#include "common/guisettings.h"
#include "common/kt7settings.h"
#include "common/settings_system.h"
#include "common/settingsdevice.h"
#include "gui/controller/screencontroller.h"
#include "gui/viewmodels/system/brightnessviewmodel.h"
#include "gui/viewmodels/system/datetimeviewmodel.h"
#include "gui/viewmodels/system/ordermodeviewmodel.h"
#include "servicecollection/servicecollection.h"
#include "tests/gui/qml/screentest.h"
#include "tests/support/blockedge/blockedge.h"
#include "tests/support/fullpartition/fullpartition.h"
#include "tests/support/inifiletext.h"
#include "tests/support/pseudolanguage/testlanguages.h"
#include "tests/support/screenkit/programwindowtest.h"
#include "tests/support/statewait.h"

using KT7Test::iniValueOnDisk;
using KT7Test::PseudoTranslator;
using KT7Test::ScreenContext;

namespace {

// eventNumbers drops rows with this number, so the expected lists below need not name them.
const int kStartUpChecked = 5001;

// The numbers of the event-log rows, oldest first, but for the start-up check's.
QList<int> eventNumbers(const QList<KT7Test::EventLogEntry>& log)
{
    // Keeps log order, so rows 5001, 5007, 5001, 5007 give {5007, 5007}.
    QList<int> numbers;
    for (const KT7Test::EventLogEntry& entry : log) {
        if (entry.number != kStartUpChecked)
            numbers << entry.number;
    }
    return numbers;
}

} // namespace

// The language, brightness, date and time, order mode and shut-down
// screens in the program's window, driven by taps and drags.
class TestPreferenceScreens : public KT7Test::ProgramWindowTest
{
    Q_OBJECT

private slots:
    void texts_data();
    void texts();
    void textsAreTranslated_data();
    void textsAreTranslated();

    void languageSwitchesTheOpenScreen();
    void languageOnFullCard_data();
    void languageOnFullCard();
    void brightnessSliderDragged();
    void brightnessOnFullCard();
    void dateTimeArrowsAndSave();
    void orderModeCommitsHoweverLeft_data();
    void orderModeCommitsHoweverLeft();
    void orderModeOnFullCard_data();
    void orderModeOnFullCard();
    void shutDownOptions_data();
    void shutDownOptions();
    void shutDownOnFullCard_data();
    void shutDownOnFullCard();

private:
    void prepare(ScreenContext& context) override
    {
        // texts_data expects Deutsch, English, Broken and the pseudo language, listed from this
        // folder.
        QVERIFY(KT7Test::fillLanguageFolder(context.collection().settings()->settingsDevice()->getLanguagePath()));
        m_backlight = context.collection().settings()->settingsSystem()->brightnessFilePath();
    }
    void prepareCase(ScreenContext& context) override
    {
        // At the start of every case the backlight file holds 80 and both cassette checks are on
        // in the device file, not controlled by the GUI. The order-mode cases therefore begin with
        // the check option selected.
        QVERIFY(KT7Test::writeTextFile(m_backlight, "80"));
        context.collection().settings()->settingsDevice()->setCassetteBarcodeCheckControlledByGui(false);
        context.collection().settings()->settingsDevice()->setCheckCassetteBarcode(true);
        context.collection().settings()->settingsDevice()->setOrientationCheckEnabled(true);
    }
    // Both helpers read a property of the shown item with that objectName.
    QString text(const QString& objectName) { return KT7Test::shownProperty(kit(), objectName, "text").toString(); }
    bool checked(const QString& objectName) { return KT7Test::shownProperty(kit(), objectName, "checked").toBool(); }
    QString guiFile() { return context().gui().filePath(); }
    QString deviceFile() { return context().collection().settings()->settingsDevice()->filePath(); }
    // The folder of the file on a partition without room, while it lives.
    static std::unique_ptr<KT7Test::FullPartition> fullCard(const QString& file, qint64 room = 0)
    {
        return std::make_unique<KT7Test::FullPartition>(QFileInfo(file).absolutePath(), room);
    }
    // Touches the control while the file's folder has no room (or only room
    // bytes): the number of the notice then shown.
    int tapOnFullCard(const QString& control, const QString& file, qint64 room = 0)
    {
        // The partition is limited before the tap and stays limited until return, after
        // shownNotice has read the number. -1 means the control was not found.
        const auto full = fullCard(file, room);
        QQuickItem* item = kit().find(control);
        if (!item)
            return -1;
        kit().tap(item);
        return KT7Test::shownNotice(kit());
    }
    // After a save the card had no room for: the file as it was, the failure
    // notice with its reason in the event log and no success row.
    void checkNotSaved(const QString& file, const QByteArray& before)
    {
        // Compares the file byte for byte with the copy read before the tap. eventNumbers must be
        // exactly {2000}, so the attempt logged nothing else.
        QCOMPARE(KT7Test::readTextFile(file), before);
        QCOMPARE(eventNumbers(context().eventLog()), QList<int>{2000});
        QCOMPARE(KT7Test::successRows(context().eventLog()), QList<int>());
        QVERIFY(!context().eventLog().last().info.isEmpty());
    }
    // Every screenshot here gets the prefix "preferences-".
    bool shot(const QString& name) { return kit().screenshot("preferences-" + name); }

    QString m_backlight;
};

void TestPreferenceScreens::texts_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("screen");
    // "objectName|text" of what the screen shows.
    QTest::addColumn<QStringList>("shown");
    // Each entry is "objectName|text": the name is the part before the first '|' and the expected
    // text is everything after it.
    QTest::newRow("language") << "language" << "Language"
                              << QStringList{"title|SELECT Language", "language-Deutsch|Deutsch",
                                             "language-English|English", "language-Broken|Broken",
                                             "language-" + KT7Test::pseudoLanguageName() + "|"
                                                 + KT7Test::pseudoLanguageName()};
    QTest::newRow("brightness") << "brightness" << "Brightness" << QStringList{"title|Brightness  80"};
    QTest::newRow("datetime") << "datetime" << "DateTime"
                              << QStringList{"title|DATE & TIME", "dateCaption|DATE", "timeCaption|TIME",
                                             "saveButton|Save", "dateFormatBox|yyyy-MM-dd"};
    QTest::newRow("ordermode") << "ordermode" << "OrderMode"
                               << QStringList{"title|Cassette Barcode Check",
                                              "noCheckOption|No Cassette Barcode Check",
                                              "withCheckOption|With Cassette Barcode Check"};
    QTest::newRow("shutdown") << "shutDown" << "ShutDown"
                              << QStringList{"title|Shutdown Settings", "shutdownCaption|Device Shutdown:",
                                             "shutdownOption0|Off", "shutdownOption1|30 minutes",
                                             "shutdownOption2|60 minutes", "shutdownOption3|120 minutes",
                                             "logOutCaption|User Log Out:", "logOutOption0|Off",
                                             "logOutOption1|On"};
}

void TestPreferenceScreens::texts()
{
    QFETCH(QString, state);
    QFETCH(QString, screen);
    QFETCH(QStringList, shown);
    QVERIFY2(kit().open(state, screen), qPrintable(kit().problem()));
    QVERIFY(KT7_FIND(kit(), "backButton"));
    for (const QString& pair : shown) {
        const QString name = pair.section('|', 0, 0);
        // The date format box is a combo box, whose shown text is currentText.
        const char* property = name == "dateFormatBox" ? "currentText" : "text";
        QCOMPARE(KT7Test::shownProperty(kit(), name, property).toString(), pair.section('|', 1));
    }
    // The data tag names the screenshot, e.g. "preferences-language".
    QVERIFY2(shot(QTest::currentDataTag()), qPrintable(kit().problem()));
}

void TestPreferenceScreens::textsAreTranslated_data()
{
    // Uses the same rows, which textsAreTranslated reads with the pseudo language loaded.
    texts_data();
}

void TestPreferenceScreens::textsAreTranslated()
{
    QFETCH(QString, state);
    QFETCH(QString, screen);
    QFETCH(QStringList, shown);
    KT7Test::PseudoLanguage pseudo;
    QVERIFY(pseudo.isLoaded());
    QVERIFY2(kit().open(state, screen), qPrintable(kit().problem()));
    QStringList texts;
    for (const QString& pair : shown) {
        // Language names and formats are not translated; the brightness title carries its number.
        const QString name = pair.section('|', 0, 0);
        // Skipped entries are never searched. For the brightness row the expected source text is
        // "Brightness" alone, without the number.
        if (name.startsWith("language-") || name == "dateFormatBox")
            continue;
        texts << (state == "brightness" ? QStringLiteral("Brightness") : pair.section('|', 1));
    }
    const QString shownTexts = kit().shownTexts().join('|');
    for (const QString& text : texts)
        QVERIFY2(shownTexts.contains(PseudoTranslator::mark(text)), qPrintable(text + " not translated: " + shownTexts));
    QVERIFY2(shot("pseudo-" + QString(QTest::currentDataTag())), qPrintable(kit().problem()));
}

void TestPreferenceScreens::languageSwitchesTheOpenScreen()
{
    QVERIFY2(kit().open("language", "Language"), qPrintable(kit().problem()));
    // Tapping a language switches the open screen at once. Its title turns German while the chart
    // stays in "language", and the GUI file holds both SelectedLanguage and SelectedLocale with
    // one 5007 row.
    KT7_TAP(kit(), "language-Deutsch");
    QTRY_COMPARE_WITH_TIMEOUT(text("title"), QStringLiteral("SPRACHE WÄHLEN"), KT7Test::kStateWaitMs);
    QCOMPARE(kit().chart()->isActive("language"), true);
    QCOMPARE(iniValueOnDisk(guiFile(), "SelectedLanguage"), QByteArray("Deutsch"));
    QCOMPARE(iniValueOnDisk(guiFile(), "SelectedLocale"), QByteArray("de_DE"));
    QCOMPARE(eventNumbers(context().eventLog()), QList<int>{5007});
    QVERIFY2(shot("language-deutsch"), qPrintable(kit().problem()));

    // The preferences menu speaks German too; back in the language screen, English again.
    KT7_TAP(kit(), "backButton");
    QVERIFY2(kit().waitForScreen("Preferences"), qPrintable(kit().problem()));
    // After going back, the menu button reads German. Tapping English restores the title and adds
    // a second 5007 row.
    QCOMPARE(text("languageButton"), QStringLiteral("Sprache"));
    KT7_TAP(kit(), "languageButton");
    QVERIFY2(kit().waitForScreen("Language"), qPrintable(kit().problem()));
    QVERIFY(KT7_FIND(kit(), "language-Deutsch"));
    KT7_TAP(kit(), "language-English");
    QTRY_COMPARE_WITH_TIMEOUT(text("title"), QStringLiteral("SELECT Language"), KT7Test::kStateWaitMs);
    QCOMPARE(iniValueOnDisk(guiFile(), "SelectedLanguage"), QByteArray("English"));
    QCOMPARE(eventNumbers(context().eventLog()), (QList<int>{5007, 5007}));
    QVERIFY2(shot("language-english"), qPrintable(kit().problem()));
}

void TestPreferenceScreens::languageOnFullCard_data()
{
    QTest::addColumn<bool>("roomForTheLanguage");
    QTest::newRow("card full") << false;
    // The language and its locale are saved together.
    QTest::newRow("room for the language only") << true;
}

void TestPreferenceScreens::languageOnFullCard()
{
    QFETCH(bool, roomForTheLanguage);
    QVERIFY2(kit().open("language", "Language"), qPrintable(kit().problem()));
    const KT7Test::BlockEdge::Values first{{"SelectedLanguage", "Deutsch"}};
    const KT7Test::BlockEdge::Values whole{{"SelectedLanguage", "Deutsch"}, {"SelectedLocale", "de_DE"}};
    std::unique_ptr<KT7Test::BlockEdge> edge;
    if (roomForTheLanguage) {
        // BlockEdge gets the file, a key named Padding and the two value sets. The two landsWith
        // checks confirm that its room() fits the first set and not the whole one.
        edge = std::make_unique<KT7Test::BlockEdge>(guiFile(), QStringLiteral("Padding"), first, whole);
        QVERIFY2(edge->isValid(), qPrintable(edge->problem()));
        // The premise: with this room the language alone would be stored, with its locale not.
        QVERIFY(KT7Test::BlockEdge::landsWith(guiFile(), first, edge->room()));
        QVERIFY(!KT7Test::BlockEdge::landsWith(guiFile(), whole, edge->room()));
    }
    const QByteArray before = KT7Test::readTextFile(guiFile());
    // With no BlockEdge the room is 0 bytes; in both rows the tap must show notice 2000.
    QCOMPARE(tapOnFullCard("language-Deutsch", guiFile(), edge ? edge->room() : 0), 2000);
    QVERIFY2(shot(roomForTheLanguage ? "language-not-saved-room-for-one-key" : "language-not-saved"),
             qPrintable(kit().problem()));
    checkNotSaved(guiFile(), before);
    QVERIFY2(KT7Test::closeNotice(kit(), "Language"), qPrintable(kit().problem()));
    // After the notice closes, the screen and the menu are still English. A fresh GuiSettings
    // reads English and en_GB from the file, so no language is stored without its locale.
    QCOMPARE(text("title"), QStringLiteral("SELECT Language"));
    KT7_TAP(kit(), "backButton");
    QVERIFY2(kit().waitForScreen("Preferences"), qPrintable(kit().problem()));
    QCOMPARE(text("languageButton"), QStringLiteral("Language"));
    // The next start.
    GuiSettings fresh;
    fresh.init(guiFile());
    QCOMPARE(fresh.selectedLanguage(), QStringLiteral("English"));
    QCOMPARE(fresh.selectedLocale(), QStringLiteral("en_GB"));
}

void TestPreferenceScreens::brightnessSliderDragged()
{
    // Uses the controller's own model, so its signals during the drag can be spied.
    BrightnessViewModel* model = kit().controller().getBrightnessViewModel();
    QVERIFY2(kit().open("brightness", "Brightness"), qPrintable(kit().problem()));
    QQuickItem* slider = KT7_FIND(kit(), "brightnessSlider");
    QVERIFY(slider);
    QCOMPARE(slider->property("value").toInt(), 80);
    auto* handle = slider->property("handle").value<QQuickItem*>();
    QVERIFY(handle);
    QSignalSpy values(model, &BrightnessViewModel::brightnessChanged);

    const QPointF from = handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2));
    const QPointF to = slider->mapToScene(QPointF(-20, slider->height() / 2));
    // Drags from the handle's centre to 20 px left of the slider's left edge, in 24 steps.
    kit().drag(from, to, 24);

    QTRY_COMPARE_WITH_TIMEOUT(model->getBrightness(), 10, KT7Test::kStateWaitMs);
    // There must be more than two signals, each lower than the one before, starting below 80. The
    // value follows the drag, not only its end.
    QVERIFY(values.count() > 2);
    int previous = 80;
    for (const QList<QVariant>& value : values) {
        QVERIFY2(value.first().toInt() < previous, "the values come falling");
        previous = value.first().toInt();
    }
    // The backlight file and the GUI file's brightness both end at 10, and the title shows
    // "Brightness  10" with two spaces.
    QCOMPARE(KT7Test::readTextFile(m_backlight).trimmed(), QByteArray("10"));
    QCOMPARE(iniValueOnDisk(guiFile(), "brightness"), QByteArray("10"));
    QCOMPARE(text("title"), QStringLiteral("Brightness  10"));
    QVERIFY2(shot("brightness-dragged"), qPrintable(kit().problem()));
}

void TestPreferenceScreens::brightnessOnFullCard()
{
    // Starts at 57 in both the backlight file and the GUI settings, so the checks can tell it from
    // the 80 set by prepareCase.
    QVERIFY(KT7Test::writeTextFile(m_backlight, "57"));
    context().gui().setBrightness(57);
    BrightnessViewModel* model = kit().controller().getBrightnessViewModel();
    QVERIFY2(kit().open("brightness", "Brightness"), qPrintable(kit().problem()));
    QQuickItem* slider = KT7_FIND(kit(), "brightnessSlider");
    QVERIFY(slider);
    QCOMPARE(slider->property("value").toInt(), 57);
    auto* handle = slider->property("handle").value<QQuickItem*>();
    QVERIFY(handle);
    const QByteArray before = KT7Test::readTextFile(guiFile());
    {
        // The partition is full only inside this block, and the notice must show before the block
        // ends.
        const auto full = fullCard(guiFile());
        const QPointF from = handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2));
        kit().drag(from, slider->mapToScene(QPointF(-20, slider->height() / 2)), 24);
        QCOMPARE(KT7Test::shownNotice(kit()), 2000);
    }
    QVERIFY2(shot("brightness-not-saved"), qPrintable(kit().problem()));
    checkNotSaved(guiFile(), before);
    // Backlight and slider show what the next start shows.
    QCOMPARE(model->getBrightness(), 57);
    // The failed save leaves the backlight at 57 too, not at the dragged value. After the notice
    // closes, the slider and title show 57, and a fresh GuiSettings and a newly initialised
    // BrightnessViewModel also read 57.
    QCOMPARE(KT7Test::readTextFile(m_backlight).trimmed(), QByteArray("57"));
    QVERIFY2(KT7Test::closeNotice(kit(), "Brightness"), qPrintable(kit().problem()));
    QCOMPARE(KT7_FIND(kit(), "brightnessSlider")->property("value").toInt(), 57);
    QCOMPARE(text("title"), QStringLiteral("Brightness  57"));
    GuiSettings fresh;
    fresh.init(guiFile());
    QCOMPARE(fresh.currentBrightness(), 57);
    BrightnessViewModel entered;
    entered.init(&context());
    QCOMPARE(entered.getBrightness(), 57);
    entered.deinit();
}

void TestPreferenceScreens::dateTimeArrowsAndSave()
{
    // A stored format the screen does not offer: the first one is chosen.
    context().gui().setDateFormat("dd.MM.yyyy");
    // The stored format dd.MM.yyyy is not offered, so yyyy-MM-dd is shown. Save is disabled before
    // any arrow is used.
    DateTimeViewModel* model = kit().controller().getDateTimeViewModel();
    QVERIFY2(kit().open("datetime", "DateTime"), qPrintable(kit().problem()));
    QCOMPARE(KT7Test::shownProperty(kit(), "dateFormatBox", "currentText").toString(), QStringLiteral("yyyy-MM-dd"));
    QCOMPARE(KT7Test::shownProperty(kit(), "saveButton", "enabled").toBool(), false);

    // field, value before, arrow, value after
    const QList<std::tuple<const char*, int, const char*, int>> steps{
        {"day", 31, "dayUp", 1},           {"day", 1, "dayDown", 31},         {"day", 15, "dayUp", 16},
        {"month", 12, "monthUp", 1},       {"month", 1, "monthDown", 12},     {"hour", 23, "hourUp", 0},
        {"hour", 0, "hourDown", 23},       {"minute", 59, "minuteUp", 0},     {"minute", 0, "minuteDown", 59},
        {"year", 3000, "yearUp", 3000},    {"year", 1970, "yearDown", 1970},  {"year", 2030, "yearUp", 2031},
    };
    // Each step sets the model's field, taps the arrow and compares. Day, month, hour and minute
    // wrap both ways, e.g. day 31 up gives 1 and minute 0 down gives 59. The year stops at 3000
    // and 1970, and the last step leaves 2031 with Save enabled.
    for (const auto& [field, before, arrow, after] : steps) {
        QVERIFY(model->setProperty(field, before));
        KT7_TAP(kit(), arrow);
        QVERIFY2(model->property(field).toInt() == after,
                 qPrintable(QStringLiteral("%1 from %2: %3").arg(arrow).arg(before).arg(model->property(field).toInt())));
    }
    QCOMPARE(text("yearValue"), QStringLiteral("2031"));
    QCOMPARE(KT7Test::shownProperty(kit(), "saveButton", "enabled").toBool(), true);

    QQuickItem* box = KT7_FIND(kit(), "dateFormatBox");
    QVERIFY(box);
    kit().tap(box);
    QObject* popup = box->property("popup").value<QObject*>();
    QVERIFY(popup);
    QTRY_VERIFY_WITH_TIMEOUT(popup->property("opened").toBool(), KT7Test::kStateWaitMs);
    QVERIFY2(kit().screenshot("preferences-datetime-dropdown"), qPrintable(kit().problem()));
    // The dropdown only has to open for the screenshot; it is closed again before values are set.
    QMetaObject::invokeMethod(popup, "close");
    QTRY_VERIFY_WITH_TIMEOUT(!popup->property("visible").toBool(), KT7Test::kStateWaitMs);

    model->setProperty("day", 30);
    model->setProperty("month", 4);
    model->setProperty("hour", 12);
    model->setProperty("minute", 5);
    // Values set on the model show on screen, with month and minute padded to two digits: 4 as
    // "04" and 5 as "05".
    QCOMPARE(text("dayValue"), QStringLiteral("30"));
    QCOMPARE(text("monthValue"), QStringLiteral("04"));
    QCOMPARE(text("minuteValue"), QStringLiteral("05"));
    QVERIFY2(shot("datetime-set"), qPrintable(kit().problem()));
    KT7_TAP(kit(), "saveButton");

    QVERIFY2(kit().waitForState("success"), qPrintable(kit().problem()));
    QVERIFY(kit().waitForState("adminarea"));
    // Saving passes through success to adminarea and runs date with "--set" and the chosen moment,
    // and hwclock with "--systohc". It also stores the shown format and logs one 3004 row.
    QCOMPARE(context().tools().calls("date"), (QList<QStringList>{{"--set", "2031-04-30 12:05:00"}}));
    QCOMPARE(context().tools().calls("hwclock"), (QList<QStringList>{{"--systohc"}}));
    QCOMPARE(iniValueOnDisk(guiFile(), "DateFormat"), QByteArray("yyyy-MM-dd"));
    QCOMPARE(eventNumbers(context().eventLog()), QList<int>{3004});
    QVERIFY2(kit().waitForScreen("Notification"), qPrintable(kit().problem()));
    QVERIFY2(shot("datetime-saved"), qPrintable(kit().problem()));
}

void TestPreferenceScreens::orderModeCommitsHoweverLeft_data()
{
    QTest::addColumn<QString>("leave");
    QTest::addColumn<QString>("target");
    // The three rows leave by a tap on back, a hold on back or an autologoff event, each with the
    // state it reaches.
    QTest::newRow("back") << "back" << "adminarea";
    QTest::newRow("home") << "hold" << "home";
    QTest::newRow("automatic log-off") << "autologoff" << "login";
}

void TestPreferenceScreens::orderModeCommitsHoweverLeft()
{
    QFETCH(QString, leave);
    QFETCH(QString, target);
    const QString deviceFile = context().collection().settings()->settingsDevice()->filePath();
    QVERIFY2(kit().open("ordermode", "OrderMode"), qPrintable(kit().problem()));
    QVERIFY(checked("withCheckOption"));
    QVERIFY(!checked("noCheckOption"));
    KT7_TAP(kit(), "noCheckOption");
    // One tap selects No Cassette Barcode Check and clears the other option.
    QTRY_VERIFY_WITH_TIMEOUT(checked("noCheckOption"), KT7Test::kStateWaitMs);
    QVERIFY(!checked("withCheckOption"));
    // Nothing is written before the screen is left.
    QCOMPARE(iniValueOnDisk(deviceFile, "Cassette/cassetteBarcodeCheckEnabled"), QByteArray("true"));
    QVERIFY2(shot("ordermode-" + leave), qPrintable(kit().problem()));

    if (leave == "back")
        KT7_TAP(kit(), "backButton");
    else if (leave == "hold")
        kit().hold(KT7_FIND(kit(), "backButton"));
    else
        QVERIFY(kit().scene().submit({"autologoff"}));
    QVERIFY2(kit().waitForState(target), qPrintable(kit().problem()));

    // However the screen is left, both cassette keys are false in the device file and exactly one
    // 5008 row holds that action text.
    QCOMPARE(iniValueOnDisk(deviceFile, "Cassette/cassetteBarcodeCheckEnabled"), QByteArray("false"));
    QCOMPARE(iniValueOnDisk(deviceFile, "Cassette/orientationCheckEnabled"), QByteArray("false"));
    QStringList logged;
    for (const KT7Test::EventLogEntry& entry : context().eventLog()) {
        if (entry.number == 5008)
            logged << entry.action;
    }
    QCOMPARE(logged, QStringList{"Ordermode changed successfully to No Cassette Barcode Check"});
}

void TestPreferenceScreens::orderModeOnFullCard_data()
{
    QTest::addColumn<bool>("controlledByGui");
    QTest::addColumn<bool>("roomForTheBarcodeCheck");
    // The rows choose the file the checks are kept in, and whether a BlockEdge gives room for the
    // first key only.
    QTest::newRow("device file, card full") << false << false;
    // The barcode check and the orientation check are saved together.
    QTest::newRow("device file, room for the barcode check only") << false << true;
    QTest::newRow("GUI file, card full") << true << false;
    QTest::newRow("GUI file, room for the barcode check only") << true << true;
}

void TestPreferenceScreens::orderModeOnFullCard()
{
    QFETCH(bool, controlledByGui);
    QFETCH(bool, roomForTheBarcodeCheck);
    SettingsDevice* device = context().collection().settings()->settingsDevice();
    device->setCassetteBarcodeCheckControlledByGui(controlledByGui);
    QVERIFY(device->setCheckCassetteBarcode(true));
    QVERIFY(device->setOrientationCheckEnabled(true));
    const QString file = controlledByGui ? guiFile() : deviceFile();
    // With controlledByGui the keys go into the GUI file without a group; otherwise they go into
    // the device file under Cassette/.
    const QString barcodeKey =
        controlledByGui ? QStringLiteral("CassetteBarcodeCheckEnabled") : QStringLiteral("Cassette/cassetteBarcodeCheckEnabled");
    const QString orientationKey =
        controlledByGui ? QStringLiteral("OrientationCheckEnabled") : QStringLiteral("Cassette/orientationCheckEnabled");

    QVERIFY2(kit().open("ordermode", "OrderMode"), qPrintable(kit().problem()));
    KT7_TAP(kit(), "noCheckOption");
    QTRY_VERIFY_WITH_TIMEOUT(checked("noCheckOption"), KT7Test::kStateWaitMs);
    const KT7Test::BlockEdge::Values first{{barcodeKey, false}};
    const KT7Test::BlockEdge::Values whole{{barcodeKey, false}, {orientationKey, false}};
    std::unique_ptr<KT7Test::BlockEdge> edge;
    if (roomForTheBarcodeCheck) {
        // The same kind of edge as in languageOnFullCard, with the barcode key alone as the first
        // set.
        edge = std::make_unique<KT7Test::BlockEdge>(file, QStringLiteral("Padding"), first, whole);
        QVERIFY2(edge->isValid(), qPrintable(edge->problem()));
        // The premise: with this room the barcode check alone would be stored, with the orientation check not.
        QVERIFY(KT7Test::BlockEdge::landsWith(file, first, edge->room()));
        QVERIFY(!KT7Test::BlockEdge::landsWith(file, whole, edge->room()));
    }
    const QByteArray before = KT7Test::readTextFile(file);
    // The tap on back leaves the screen while the card is full, and notice 2000 must show.
    QCOMPARE(tapOnFullCard("backButton", file, edge ? edge->room() : 0), 2000);
    QVERIFY2(shot(roomForTheBarcodeCheck ? "ordermode-not-saved-room-for-one-key" : "ordermode-not-saved"),
             qPrintable(kit().problem()));
    checkNotSaved(file, before);
    // The chart still reaches adminarea. Yet the controller's model, a newly initialised model,
    // both keys on disk and SettingsDevice all keep the cassette check on.
    QVERIFY(kit().chart()->isActive("adminarea"));
    QCOMPARE(kit().controller().getOrderModeViewModel()->getMode(), int(OrderModeViewModel::WithCassetteCheck));
    // The next visit and the next start find both checks on.
    OrderModeViewModel entered;
    entered.init(&context());
    QCOMPARE(entered.getMode(), int(OrderModeViewModel::WithCassetteCheck));
    entered.deinit();
    QCOMPARE(iniValueOnDisk(file, barcodeKey), QByteArray("true"));
    QCOMPARE(iniValueOnDisk(file, orientationKey), QByteArray("true"));
    QCOMPARE(device->getCheckCassetteBarcode(), true);
    QCOMPARE(device->getOrientationCheckEnabled(), true);
}

void TestPreferenceScreens::shutDownOptions_data()
{
    QTest::addColumn<bool>("uac");
    QTest::newRow("access control on") << true;
    QTest::newRow("access control off") << false;
}

void TestPreferenceScreens::shutDownOptions()
{
    QFETCH(bool, uac);
    context().gui().setUacActive(uac);
    QVERIFY2(kit().open("shutDown", "ShutDown"), qPrintable(kit().problem()));
    // The stored option 3, labelled "120 minutes" in texts_data, starts checked.
    QVERIFY(checked("shutdownOption3"));
    QVERIFY(!checked("shutdownOption1"));
    // With access control on, User Log Out is shown with On selected. With it off, neither the
    // caption nor its options exist.
    if (uac) {
        QVERIFY(checked("logOutOption1"));
        QVERIFY(!checked("logOutOption0"));
    } else {
        QVERIFY(!kit().find("logOutCaption"));
        QVERIFY(!kit().find("logOutOption0"));
        QVERIFY(!kit().find("logOutOption1"));
    }
    // The watchdog is read after each tap; its limits change as the options are stored.
    EventListenerFilter* watchdog = kit().controller().getEventListenerFilter();
    QVERIFY(watchdog);

    KT7_TAP(kit(), "shutdownOption1");
    QTRY_VERIFY_WITH_TIMEOUT(checked("shutdownOption1"), KT7Test::kStateWaitMs);
    QVERIFY(!checked("shutdownOption3"));
    // Option 1 stores DeviceAutoShutdownMode 1 and sets the watchdog's shutdown limit to 30,
    // matching its "30 minutes" label. Log-out Off stores false and a log-off limit of -1.
    QCOMPARE(iniValueOnDisk(guiFile(), "DeviceAutoShutdownMode"), QByteArray("1"));
    QCOMPARE(watchdog->shutdownLimit(), 30);
    if (uac) {
        KT7_TAP(kit(), "logOutOption0");
        QTRY_VERIFY_WITH_TIMEOUT(checked("logOutOption0"), KT7Test::kStateWaitMs);
        QCOMPARE(iniValueOnDisk(guiFile(), "UserLogOutMode"), QByteArray("false"));
        QCOMPARE(watchdog->logOffLimit(), -1);
    }
    QVERIFY2(shot(uac ? "shutdown-uac-on" : "shutdown-uac-off"), qPrintable(kit().problem()));
}

void TestPreferenceScreens::shutDownOnFullCard_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("storedOption");
    // Each row names the option tapped on the full card and the option stored before it.
    QTest::newRow("device shutdown") << "shutdownOption1" << "shutdownOption3";
    QTest::newRow("user log out") << "logOutOption0" << "logOutOption1";
}

void TestPreferenceScreens::shutDownOnFullCard()
{
    QFETCH(QString, option);
    QFETCH(QString, storedOption);
    // Turns access control on, so the log-out options exist for the second row.
    context().gui().setUacActive(true);
    QVERIFY2(kit().open("shutDown", "ShutDown"), qPrintable(kit().problem()));
    QVERIFY(checked(storedOption));
    EventListenerFilter* watchdog = kit().controller().getEventListenerFilter();
    QVERIFY(watchdog);
    // Records the limits before the tap; the failed save must leave both unchanged.
    const int shutdownLimit = watchdog->shutdownLimit();
    const int logOffLimit = watchdog->logOffLimit();
    const QByteArray before = KT7Test::readTextFile(guiFile());
    QCOMPARE(tapOnFullCard(option, guiFile()), 2000);
    QVERIFY2(shot("shutdown-not-saved"), qPrintable(kit().problem()));
    checkNotSaved(guiFile(), before);
    QCOMPARE(watchdog->shutdownLimit(), shutdownLimit);
    QCOMPARE(watchdog->logOffLimit(), logOffLimit);
    QVERIFY2(KT7Test::closeNotice(kit(), "ShutDown"), qPrintable(kit().problem()));
    QVERIFY(checked(storedOption));
    QVERIFY(!checked(option));
    GuiSettings fresh;
    fresh.init(guiFile());
    // After the notice closes, the stored option stays checked, and a fresh GuiSettings reads mode
    // 3 and log-out on.
    QCOMPARE(fresh.deviceAutoShutdownMode(), 3);
    QCOMPARE(fresh.userLogOutMode(), true);
}

KT7_SHELL_TEST_MAIN(TestPreferenceScreens)
#include "tst_preferencescreens.moc"
