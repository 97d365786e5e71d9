/*
 * Checks that the bundled on-screen keyboard layouts and style icons are present, and that a small
 * QML scene with a text field and an input panel loads and switches to each bundled locale without
 * any warning or critical log message. initMain puts the resources and keyboard environment in
 * place before the application object is built, so every scene finds the kt7 style. bundledLayouts
 * reads the layout folder directly. loadsWithoutWarnings runs once per entry of kLocales: it taps
 * the field so the panel becomes active, then checks the locale the keyboard reports.
 */
#include <QQuickItem>
#include <QtTest>

#include "gui/controls/uicontrolsresources.h"
#include "tests/support/logcapture.h"
#include "tests/support/quickscene.h"
#include "tests/support/statewait.h"

namespace {

// The locales whose layouts the build bundles, by folder name.
const QStringList kLocales{"ar_AR", "da_DK", "de_DE", "en_GB", "es_ES", "fa_FA",
                           "fi_FI", "fr_FR", "hi_IN", "it_IT", "nb_NO", "pl_PL",
                           "pt_PT", "ro_RO", "ru_RU", "sv_SE", "uk"};

// The root exposes the keyboard's input locale, available locales and style name as properties the
// C++ side reads with property(), and useLocale lets the test set the locale through invokeMethod.
const QByteArray kScene =
    "import QtQuick 2.15\n"
    "import QtQuick.Controls 2.15\n"
    "import QtQuick.VirtualKeyboard 2.15\n"
    "import QtQuick.VirtualKeyboard.Settings 2.15\n"
    "Rectangle {\n"
    "    color: '#1562AD'\n"
    "    property string inputLocale: InputContext.locale\n"
    "    property var availableLocales: VirtualKeyboardSettings.availableLocales\n"
    "    property string styleName: VirtualKeyboardSettings.styleName\n"
    "    function useLocale(name) { VirtualKeyboardSettings.locale = name }\n"
    "    TextField { objectName: 'field'; x: 20; y: 10; width: 200 }\n"
    "    InputPanel { objectName: 'panel'; y: parent.height - height; width: parent.width }\n"
    "}\n";

} // namespace

class TestKeyboardStyle : public QObject
{
    Q_OBJECT
public:
    // The keyboard reads its module, style and layout folder when the application starts.
    static void initMain()
    {
        // QTEST_MAIN calls initMain before it constructs the application, so these run before any
        // scene can load the keyboard.
        Kt7Controls::registerResources();
        Kt7Controls::setKeyboardEnvironment();
    }

private slots:
    void bundledLayouts();
    void loadsWithoutWarnings_data();
    void loadsWithoutWarnings();

private:
    QStringList imports() const
    {
        // Each scene gets both the controls module path and the keyboard's own import path, so the
        // kt7 style and its layouts can be resolved.
        return {QString::fromLatin1(Kt7Controls::importPath()),
                QString::fromLatin1(Kt7Controls::keyboardImportPath())};
    }
};

void TestKeyboardStyle::bundledLayouts()
{
    QDir layouts(QString::fromLatin1(Kt7Controls::keyboardLayoutPath()));
    // The folders are sorted by name, so with "fallback" removed they must equal kLocales in that
    // exact order; an extra, missing or renamed folder fails the comparison.
    QStringList folders = layouts.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // removeOne returns false when there is no "fallback" folder, which fails the test.
    QVERIFY(folders.removeOne(QStringLiteral("fallback")));
    QCOMPARE(folders, kLocales);
    QVERIFY(layouts.exists(QStringLiteral("en_GB/main.fallback")));
    QVERIFY(layouts.exists(QStringLiteral("fallback/main.qml")));
    QVERIFY(layouts.exists(QStringLiteral("uk/main.qml")));
    for (const char* icon : {"backspace-868482.svg", "globe-868482.svg", "enter-868482.svg",
                             "check-868482.svg", "search-868482.svg", "hidekeyboard-868482.svg",
                             "handwriting-868482.svg", "textmode-868482.svg", "shift-868482.svg",
                             "shift-c5d6b6.svg", "shift-80c342.svg"}) {
        // QVERIFY2 reports the name of the icon that is missing.
        QVERIFY2(QFile::exists(QStringLiteral(
                     ":/UIControls/kt7Keyboard/QtQuick/VirtualKeyboard/Styles/kt7/images/%1")
                                   .arg(QLatin1String(icon))),
                 icon);
    }
}

void TestKeyboardStyle::loadsWithoutWarnings_data()
{
    QTest::addColumn<QString>("locale");
    for (const QString& locale : kLocales)
        QTest::newRow(qPrintable(locale)) << locale;
}

void TestKeyboardStyle::loadsWithoutWarnings()
{
    QFETCH(QString, locale);
    // The capture outlives the scene's scope, so warnings raised while the scene is torn down are
    // counted as well.
    KT7Test::LogCapture log;
    {
        KT7Test::QuickScene quick(imports());
        QVERIFY2(quick.load(kScene), qPrintable(quick.errorString()));
        QCOMPARE(quick.root()->property("styleName").toString(), QStringLiteral("kt7"));
        // The keyboard lists the layout folders once it has started.
        QTRY_COMPARE_WITH_TIMEOUT(quick.root()->property("availableLocales").toStringList().size(), kLocales.size(),
                                  KT7Test::kStateWaitMs);
        QStringList available = quick.root()->property("availableLocales").toStringList();
        // The keyboard's order of locales is not relied on; the list is sorted before the
        // comparison.
        available.sort();
        QCOMPARE(available, kLocales);

        QVERIFY(QMetaObject::invokeMethod(quick.root(), "useLocale", Q_ARG(QVariant, locale)));
        QQuickItem* field = quick.find(QStringLiteral("field"));
        // The tap gives the field active focus, which is what activates the panel checked below.
        quick.tap(field);
        QTRY_VERIFY_WITH_TIMEOUT(field->hasActiveFocus(), KT7Test::kStateWaitMs);
        QQuickItem* panel = quick.find(QStringLiteral("panel"));
        QTRY_VERIFY_WITH_TIMEOUT(panel->property("active").toBool(), KT7Test::kStateWaitMs);
        // Only the first two characters are compared, so for "en_GB" any input locale starting
        // with "en" passes.
        QTRY_COMPARE_WITH_TIMEOUT(quick.root()->property("inputLocale").toString().left(2), locale.left(2),
                                  KT7Test::kStateWaitMs);
        // Only two locales are saved as screenshots; the rest just wait briefly before the scene
        // is destroyed.
        if (locale == QLatin1String("en_GB") || locale == QLatin1String("de_DE"))
            quick.screenshot(QStringLiteral("keyboard-%1").arg(locale));
        else
            QTest::qWait(100);
    }
    QCOMPARE(log.messages(QtWarningMsg), QStringList());
    QCOMPARE(log.messages(QtCriticalMsg), QStringList());
}

QTEST_MAIN(TestKeyboardStyle)
#include "tst_keyboardstyle.moc"
