/*
 * Logs in through a Walk and runs five settings steps in a fixed order, each beginning on the
 * screen where the one before ended, and stops at the first failed check. Each step checks the
 * screen and also what it changed behind it: the language stored in the GUI settings, the
 * backlight file, the recorded date and hwclock calls, the device flags and event log, and the
 * shut-down mode with the event filter's limit. The helpers reach everything through m_walk, which
 * preferences() points at its local Walk, so they are usable only while that walk runs.
 */
#include <QtTest>

#include <QQuickItem>

#include "common/contextbase.h"
#include "common/guisettings.h"
#include "common/kt7settings.h"
#include "common/servicecollectionbase.h"
#include "common/settings_system.h"
#include "common/settingsdevice.h"
#include "gui/controller/screencontroller.h"
#include "gui/shell/eventlistenerfilter.h"
#include "gui/shell/notificationviewmodel.h"
#include "tests/gui/walks/walkkit.h"
#include "tests/support/inifiletext.h"
#include "tests/support/pseudolanguage/testlanguages.h"
#include "tests/support/pseudotranslator.h"
#include "tests/support/statewait.h"

using KT7Test::PseudoTranslator;
using KT7Test::ScreenDriver;
using KT7Test::Walk;

namespace {

const int kDateTimeChanged = 3004;
const int kOrderModeChanged = 5008;
const char kLanguageFolder[] = "/opt/Device/isw/resources";

} // namespace

// The operator's and the administrator's settings as a newcomer tries
// them: the interface in another language and back, the display dimmed,
// the clock set, the cassette check switched and the automatic shut-down
// brought forward.
class TestWalkPreferences : public QObject
{
    Q_OBJECT

private slots:
    void preferences();

private:
    void steps();
    void language();
    void brightness();
    void dateAndTime();
    void cassetteCheck();
    void shutdown();
    // The step's screen: reached, then pictured.
    void tapTo(const QString& control, const QString& screen)
    {
        QVERIFY2(m_walk->tapTo(control, screen), qPrintable(m_walk->problem()));
    }
    QString text(const QString& objectName)
    {
        return KT7Test::shownProperty(m_walk->driver(), objectName, "text").toString();
    }
    KT7Settings* settings() { return m_walk->context().services()->settings(); }
    QList<int> eventNumbers() { return m_walk->eventNumbers(); }

    Walk* m_walk = nullptr;
};

void TestWalkPreferences::preferences()
{
    Walk walk("preferences");
    m_walk = &walk;
    // The run data's language folder holds the built languages; the pseudo-language joins them.
    QVERIFY(KT7Test::addPseudoLanguage(walk.sysroot().path(kLanguageFolder)));
    // The lambda needs only this, since the steps reach the walk through m_walk.
    KT7_WALK(walk, [this] { steps(); });
}

void TestWalkPreferences::steps()
{
    QVERIFY2(m_walk->logIn(), qPrintable(m_walk->problem()));
    // Order matters: language starts from home and ends on Preferences, where brightness begins
    // and then returns home; dateAndTime starts from home and ends on AdminArea, where
    // cassetteCheck and shutdown begin.
    for (void (TestWalkPreferences::*step)() : {&TestWalkPreferences::language, &TestWalkPreferences::brightness,
                                                 &TestWalkPreferences::dateAndTime,
                                                 &TestWalkPreferences::cassetteCheck, &TestWalkPreferences::shutdown}) {
        (this->*step)();
        // A failed QVERIFY returns only from the step itself, so the loop has to check and stop
        // here.
        if (QTest::currentTestFailed())
            return;
    }
}

void TestWalkPreferences::language()
{
    ScreenDriver& driver = m_walk->driver();
    tapTo("systemButton", "System");
    tapTo("settingsButton", "Settings");
    tapTo("preferencesButton", "Preferences");
    tapTo("languageButton", "Language");
    // The pseudo-language's name also forms its tile's object name, "language-" plus the name.
    const QString pseudo = KT7Test::pseudoLanguageName();
    QVERIFY(KT7_FIND(driver, "language-English"));

    // The open screen and the next ones speak the pseudo-language.
    KT7_TAP(driver, "language-" + pseudo);
    // Waits, up to kStateWaitMs, until the open screen's title shows the pseudo-language's marked
    // form of its English text.
    QTRY_COMPARE_WITH_TIMEOUT(text("title"), PseudoTranslator::mark("SELECT Language"), KT7Test::kStateWaitMs);
    QCOMPARE(settings()->guiSettings()->selectedLanguage(), pseudo);
    QVERIFY2(m_walk->shot(), qPrintable(m_walk->problem()));
    tapTo("backButton", "Preferences");
    QCOMPARE(text("title"), PseudoTranslator::mark("PREFERENCES"));
    QCOMPARE(text("brightnessButton"), PseudoTranslator::mark("Brightness"));

    tapTo("languageButton", "Language");
    KT7_TAP(driver, "language-English");
    QTRY_COMPARE_WITH_TIMEOUT(text("title"), QStringLiteral("SELECT Language"), KT7Test::kStateWaitMs);
    QCOMPARE(settings()->guiSettings()->selectedLanguage(), QStringLiteral("English"));
    QVERIFY2(m_walk->shot(), qPrintable(m_walk->problem()));
    tapTo("backButton", "Preferences");
}

void TestWalkPreferences::brightness()
{
    ScreenDriver& driver = m_walk->driver();
    const QString backlight = settings()->settingsSystem()->brightnessFilePath();
    // The run data start the backlight at 80; the drag below must bring it under 60.
    QCOMPARE(KT7Test::readTextFile(backlight).trimmed(), QByteArray("80"));
    tapTo("brightnessButton", "Brightness");
    QQuickItem* slider = KT7_FIND(driver, "brightnessSlider");
    QVERIFY(slider);
    auto* handle = slider->property("handle").value<QQuickItem*>();
    QVERIFY(handle);
    // Half-way down.
    driver.drag(handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2)),
                slider->mapToScene(QPointF(slider->width() * 0.3, slider->height() / 2)), 12);
    // The drag ends at 30% of the slider's width; the backlight file is polled until its value
    // falls below 60.
    QTRY_VERIFY_WITH_TIMEOUT(KT7Test::readTextFile(backlight).trimmed().toInt() < 60, KT7Test::kStateWaitMs);
    const QByteArray dimmed = KT7Test::readTextFile(backlight).trimmed();
    QCOMPARE(QByteArray::number(settings()->guiSettings()->currentBrightness()), dimmed);
    // The title joins label and value with two spaces, e.g. "Brightness  30" when the file holds
    // 30.
    QCOMPARE(text("title"), "Brightness  " + dimmed);
    QVERIFY2(m_walk->shot(), qPrintable(m_walk->problem()));
    QVERIFY2(m_walk->holdBackHome(), qPrintable(m_walk->problem()));
}

void TestWalkPreferences::dateAndTime()
{
    ScreenDriver& driver = m_walk->driver();
    tapTo("systemButton", "System");
    tapTo("settingsButton", "Settings");
    tapTo("adminAreaButton", "AdminArea");
    tapTo("dateTimeButton", "DateTime");
    // A day that is not in every month would be refused: down to the 28th at most.
    while (text("dayValue").toInt() > 28)
        KT7_TAP(driver, "dayDown");
    // The year on to 2031, the minute forward by one.
    const int yearShown = text("yearValue").toInt();
    // Keeps the number of taps bounded; e.g. 2025 shown takes six yearUp taps, 2040 takes nine
    // yearDown taps.
    QVERIFY(yearShown >= 1970 && yearShown <= 3000);
    for (int step = 0; step < qAbs(2031 - yearShown); ++step)
        KT7_TAP(driver, yearShown < 2031 ? "yearUp" : "yearDown");
    KT7_TAP(driver, "minuteUp");
    QCOMPARE(text("yearValue"), QStringLiteral("2031"));
    // Built from the fields as shown after the taps, so it must equal the single argument list
    // that date receives on save.
    const QString set = QStringLiteral("2031-%1-%2 %3:%4:00")
                            .arg(text("monthValue"), text("dayValue"), text("hourValue"), text("minuteValue"));
    QVERIFY2(m_walk->shot(), qPrintable(m_walk->problem()));

    tapTo("saveButton", "Notification");
    QCOMPARE(m_walk->parts().controller.getNotificationViewModel()->getId(), kDateTimeChanged);
    // Exactly one date call and one hwclock call are recorded for the save.
    QCOMPARE(m_walk->tools().calls("date"), (QList<QStringList>{{"--set", set}}));
    QCOMPARE(m_walk->tools().calls("hwclock"), (QList<QStringList>{{"--systohc"}}));
    // The event log holds the same number as the notification.
    QVERIFY(eventNumbers().contains(kDateTimeChanged));
    tapTo("closeButton", "AdminArea");
}

void TestWalkPreferences::cassetteCheck()
{
    ScreenDriver& driver = m_walk->driver();
    SettingsDevice* device = settings()->settingsDevice();
    const bool checking = device->getCheckCassetteBarcode();
    tapTo("orderModeButton", "OrderMode");
    // Picks whichever option is not current, so the step works from either stored state.
    const QString other = checking ? "noCheckOption" : "withCheckOption";
    KT7_TAP(driver, other);
    QTRY_VERIFY_WITH_TIMEOUT(KT7Test::shownProperty(driver, other, "checked").toBool(), KT7Test::kStateWaitMs);
    QVERIFY2(m_walk->shot(), qPrintable(m_walk->problem()));
    tapTo("backButton", "AdminArea");
    // After going back, both the barcode check and the orientation check hold the opposite of the
    // starting value.
    QCOMPARE(device->getCheckCassetteBarcode(), !checking);
    QCOMPARE(device->getOrientationCheckEnabled(), !checking);
    // One switch records exactly one order-mode event.
    QCOMPARE(eventNumbers().count(kOrderModeChanged), 1);
}

void TestWalkPreferences::shutdown()
{
    ScreenDriver& driver = m_walk->driver();
    tapTo("shutDownButton", "ShutDown");
    // Option 3 is the one selected on arrival.
    QVERIFY(KT7Test::shownProperty(driver, "shutdownOption3", "checked").toBool());
    KT7_TAP(driver, "shutdownOption1");
    QTRY_VERIFY_WITH_TIMEOUT(KT7Test::shownProperty(driver, "shutdownOption1", "checked").toBool(),
                             KT7Test::kStateWaitMs);
    // Choosing option 1 stores mode 1 and sets the event filter's shutdown limit to 30.
    QCOMPARE(settings()->guiSettings()->deviceAutoShutdownMode(), 1);
    QCOMPARE(m_walk->parts().controller.getEventListenerFilter()->shutdownLimit(), 30);
    QVERIFY2(m_walk->shot(), qPrintable(m_walk->problem()));
    // Returns home, ending the walk's last step.
    QVERIFY2(m_walk->holdBackHome(), qPrintable(m_walk->problem()));
}

// The program makes its own application object.
int main(int argc, char** argv)
{
    TestWalkPreferences test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_walk_preferences.moc"
