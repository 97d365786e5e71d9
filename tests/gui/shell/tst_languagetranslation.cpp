/*
 * Tests the language switcher, which lists the compiled translation files in a language folder,
 * installs the chosen one, stores the choice in GuiSettings and emits languageChanged. Before each
 * test, init copies the fixtures from the test program's folder into a fresh sysroot and stores
 * Polski with pl_PL. Each test builds the translation through makeTranslation, after any file
 * changes it needs. header() translates a NotificationTable text, so comparing it shows which
 * translator is active; it gives back the English source when none matches.
 */
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtTest>

#include "common/guisettings.h"
#include "common/kt7settings.h"
#include "gui/shell/languagetranslation.h"
#include "tests/support/logcapture.h"
#include "tests/support/stubcontext.h"
#include "tests/support/stubservicecollection.h"
#include "tests/support/testsysroot.h"

namespace {

// Inside the test sysroot; the fixtures are copied here for every test.
const char kLanguageFolder[] = "/opt/Device/isw/resources";
const char kGuiSettings[] = "/media/sdcard/kt/cfg_user/GuiSettings.cfg";

// The compiled fixtures lie beside the test program.
const QStringList kFixtures{"Austrian_de_AT.qm", "Deutsch_de_DE.qm", "English_en_GB.qm",
                            "Polski_pl_PL.qm", "french.qm"};

// Same context and source text as qsTr uses in the QML check below.
QString header()
{
    return QCoreApplication::translate("NotificationTable", "SELECT Language");
}

} // namespace

class TestLanguageTranslation : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void listsLanguagesByName();
    void emptyFolder();
    void selectLanguage_data();
    void selectLanguage();
    void chosenAgainStoresItsLocale_data();
    void chosenAgainStoresItsLocale();
    void initSelectsStoredLanguage();
    void withoutContext();
    void qmlTextFollowsLanguage();

private:
    void makeTranslation();

    QScopedPointer<KT7Test::TestSysroot> m_root;
    QScopedPointer<KT7Settings> m_settings;
    QScopedPointer<KT7Test::StubServiceCollection> m_services;
    QScopedPointer<KT7Test::StubContext> m_context;
    QScopedPointer<LanguageTranslation> m_translation;
};

void TestLanguageTranslation::init()
{
    m_root.reset(new KT7Test::TestSysroot);
    // The folder must exist before QFile::copy can place the fixtures in it.
    QVERIFY(m_root->mkpath(kLanguageFolder));
    const QDir programFolder(QCoreApplication::applicationDirPath());
    for (const QString& file : kFixtures) {
        // QVERIFY2 names the fixture that failed to copy.
        QVERIFY2(QFile::copy(programFolder.filePath(file),
                             m_root->path(QStringLiteral("%1/%2").arg(kLanguageFolder, file))),
                 qPrintable(file));
    }
    // The starting choice; several tests compare the file against it to show that nothing was
    // written.
    QVERIFY(m_root->writeFile(kGuiSettings, "SelectedLanguage=Polski\nSelectedLocale=pl_PL\n"));
    m_settings.reset(new KT7Settings);
    m_settings->init(m_root->path(QStringLiteral("/opt/Device/filepath.ini")), QString(),
                     QString(), QString());
    m_services.reset(new KT7Test::StubServiceCollection(m_settings.data()));
    m_context.reset(new KT7Test::StubContext(m_services.data()));
}

void TestLanguageTranslation::cleanup()
{
    m_translation.reset();
    m_context.reset();
    m_services.reset();
    m_settings.reset();
    m_root.reset();
}

void TestLanguageTranslation::makeTranslation()
{
    // No parent; the scoped pointer owns it until cleanup.
    m_translation.reset(new LanguageTranslation(nullptr, m_context.data()));
}

void TestLanguageTranslation::listsLanguagesByName()
{
    makeTranslation();
    // A file's own entry names it, else the part of its name before "_";
    // two files naming Deutsch appear once; lower case sorts last.
    QCOMPARE(m_translation->installedLanguageList(),
             (QStringList{"Deutsch", "English", "Polski", "french.qm"}));

    // The folder is read again on every call.
    QVERIFY(QFile::remove(m_root->path(QStringLiteral("%1/Polski_pl_PL.qm").arg(kLanguageFolder))));
    // The removed Polski file no longer shows, although the same object is asked again.
    QCOMPARE(m_translation->installedLanguageList(), (QStringList{"Deutsch", "English", "french.qm"}));
}

void TestLanguageTranslation::emptyFolder()
{
    // Every fixture is removed before the translation is built, leaving the folder empty.
    for (const QString& file : kFixtures)
        QVERIFY(QFile::remove(m_root->path(QStringLiteral("%1/%2").arg(kLanguageFolder, file))));
    makeTranslation();
    // Capture starts after construction, so only messages from the listing call are counted.
    KT7Test::LogCapture log;
    QVERIFY(m_translation->installedLanguageList().isEmpty());
    QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("Do not find language files in ")), 1);
    // The message must also carry the folder's full path in the sysroot.
    QCOMPARE(log.count(QtCriticalMsg, m_root->path(kLanguageFolder)), 1);
}

void TestLanguageTranslation::selectLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("storedLanguage");
    QTest::addColumn<QString>("storedLocale");
    QTest::addColumn<int>("emitted");
    QTest::addColumn<QString>("shownHeader");
    QTest::addColumn<bool>("installed");

    // Deutsch is named by two files: the later in name order serves it.
    QTest::newRow("Deutsch") << "Deutsch" << "Deutsch" << "de_DE" << 1 << "SPRACHE WÄHLEN" << true;
    // A file that names nothing is listed and stored under its file name, with the English locale.
    QTest::newRow("named by its file") << "french.qm" << "french.qm" << "en_GB" << 1
                                       << "CHOISIR LA LANGUE" << true;
    QTest::newRow("stored one again") << "Polski" << "Polski" << "pl_PL" << 1 << "WYBIERZ JĘZYK" << true;
    // An unknown language is still stored and signalled, but selectLanguage returns false and
    // English stays active.
    QTest::newRow("no such language") << "Klingon" << "Klingon" << "en_GB" << 1 << "SELECT Language"
                                      << false;
    // Named after its file, as it names nothing itself.
    QTest::newRow("broken file") << "Broken" << "Broken" << "de_CH" << 1 << "SELECT Language" << false;
    // An empty name changes nothing: no signal, and Polski stays stored.
    QTest::newRow("empty name") << "" << "Polski" << "pl_PL" << 0 << "SELECT Language" << false;
}

void TestLanguageTranslation::selectLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, storedLanguage);
    QFETCH(QString, storedLocale);
    QFETCH(int, emitted);
    QFETCH(QString, shownHeader);
    QFETCH(bool, installed);

    // Written here, not copied, so only this test's folder holds a file that fails to load.
    QVERIFY(m_root->writeFile(QStringLiteral("%1/Broken_de_CH.qm").arg(kLanguageFolder), "not a translation"));
    makeTranslation();
    m_translation->installedLanguageList();
    QSignalSpy changed(m_translation.data(), &LanguageTranslation::languageChanged);
    const QFileInfo before(m_root->path(kGuiSettings));
    const QByteArray contentBefore = m_root->readFile(kGuiSettings);
    const QDateTime writtenBefore = before.lastModified();
    QTest::qWait(20); // so that a rewrite of the same text shows in the file's time

    // The return value tells whether a translator was installed.
    QCOMPARE(m_translation->selectLanguage(language), installed);

    QCOMPARE(changed.count(), emitted);
    const GuiSettings* gui = m_settings->guiSettings();
    QCOMPARE(gui->selectedLanguage(), storedLanguage);
    QCOMPARE(gui->selectedLocale(), storedLocale);
    // Choosing the stored language again must not rewrite the file: its bytes and its time stay as
    // they were.
    if (storedLanguage == QLatin1String("Polski")) {
        QCOMPARE(m_root->readFile(kGuiSettings), contentBefore);
        QCOMPARE(QFileInfo(m_root->path(kGuiSettings)).lastModified(), writtenBefore);
    }
    QCOMPARE(header(), shownHeader);
}

void TestLanguageTranslation::chosenAgainStoresItsLocale_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("storedLocale");
    QTest::addColumn<QString>("shownHeader");
    // As a save of the language alone left it.
    QTest::newRow("another locale") << QByteArray("[General]\nSelectedLanguage=Polski\nSelectedLocale=en_GB\n")
                                    << "Polski" << "pl_PL" << "WYBIERZ JĘZYK";
    // The locale is missing entirely; choosing Polski again writes pl_PL.
    QTest::newRow("no locale") << QByteArray("[General]\nSelectedLanguage=Polski\n") << "Polski" << "pl_PL"
                               << "WYBIERZ JĘZYK";
    // A language without a file has no locale of its own to store.
    QTest::newRow("no file") << QByteArray("[General]\nSelectedLanguage=Klingon\nSelectedLocale=de_DE\n")
                             << "Klingon" << "de_DE" << "SELECT Language";
}

// The stored language chosen again stores its locale where the file holds another.
void TestLanguageTranslation::chosenAgainStoresItsLocale()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, language);
    QFETCH(QString, storedLocale);
    QFETCH(QString, shownHeader);
    QVERIFY(m_root->writeFile(kGuiSettings, stored));
    makeTranslation();
    m_translation->installedLanguageList();

    // Goes through select rather than selectLanguage.
    m_translation->select(language);
    const GuiSettings* gui = m_settings->guiSettings();
    QCOMPARE(gui->selectedLanguage(), language);
    QCOMPARE(gui->selectedLocale(), storedLocale);
    QCOMPARE(header(), shownHeader);
    // Without a file of its own, Klingon stores no new locale, so the file stays byte for byte as
    // written.
    if (storedLocale != QLatin1String("pl_PL"))
        QCOMPARE(m_root->readFile(kGuiSettings), stored);
}

void TestLanguageTranslation::initSelectsStoredLanguage()
{
    makeTranslation();
    QSignalSpy changed(m_translation.data(), &LanguageTranslation::languageChanged);
    const QByteArray before = m_root->readFile(kGuiSettings);

    // init applies the stored Polski, signals once and writes nothing.
    m_translation->init();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(header(), QStringLiteral("WYBIERZ JĘZYK"));
    QCOMPARE(m_root->readFile(kGuiSettings), before);

    // A fresh instrument stores nothing and starts in English.
    QVERIFY(QFile::remove(m_root->path(kGuiSettings)));
    m_translation->init();
    QCOMPARE(changed.count(), 2);
    QCOMPARE(header(), QStringLiteral("SELECT Language"));
    QVERIFY(!m_root->exists(kGuiSettings));
}

void TestLanguageTranslation::withoutContext()
{
    // Without a context there are no stored settings to read or write.
    LanguageTranslation translation(nullptr, nullptr);
    QSignalSpy changed(&translation, &LanguageTranslation::languageChanged);
    // Snapshot of the sysroot, to show at the end that nothing was written there.
    const auto tree = m_root->tree();

    // With no context, init selects nothing, so no signal is emitted.
    translation.init();
    QCOMPARE(changed.count(), 0);
    // The program's own folder holds the same fixtures.
    QCOMPARE(translation.installedLanguageList(),
             (QStringList{"Deutsch", "English", "Polski", "french.qm"}));
    translation.selectLanguage(QStringLiteral("Deutsch"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(header(), QStringLiteral("SPRACHE WÄHLEN"));
    QCOMPARE(m_root->tree(), tree);
}

void TestLanguageTranslation::qmlTextFollowsLanguage()
{
    makeTranslation();
    m_translation->installedLanguageList();
    m_translation->selectLanguage(QStringLiteral("English"));

    QQmlEngine engine;
    // Exposed to QML under the name the component below uses.
    engine.rootContext()->setContextProperty(QStringLiteral("languageTranslation"),
                                             m_translation.data());
    QQmlComponent component(&engine);
    // qsTr takes its context from the file's name.
    component.setData("import QtQuick 2.15\n"
                      "Text { text: qsTr(\"SELECT Language\") + languageTranslation.emptyString }\n",
                      QUrl(QStringLiteral("qrc:/NotificationTable.qml")));
    QScopedPointer<QObject> text(component.create());
    QVERIFY2(text, qPrintable(component.errorString()));
    QCOMPARE(text->property("text").toString(), QStringLiteral("SELECT Language"));

    m_translation->selectLanguage(QStringLiteral("Deutsch"));
    QCOMPARE(text->property("text").toString(), QStringLiteral("SPRACHE WÄHLEN"));
    // An unknown name falls back to the English source text.
    m_translation->selectLanguage(QStringLiteral("english-less name"));
    QCOMPARE(text->property("text").toString(), QStringLiteral("SELECT Language"));
}

// Creates the GUI application that QML Text items need.
QTEST_MAIN(TestLanguageTranslation)
#include "tst_languagetranslation.moc"
