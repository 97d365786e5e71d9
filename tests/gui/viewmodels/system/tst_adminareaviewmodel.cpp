/*
 * Tests AdminAreaViewModel's factory reset on a SystemRig built fresh for each test and filled
 * first with a result, a method, a user, a logged event, GUI settings, method files, log files and
 * own network files. startReset is expected to empty the databases and remove the method files,
 * the GUI settings file and the log files. It should also write factory network settings, show
 * 3007, go home, then sync and reboot through the bench's tools after restartDelayMs. A failing
 * step shows 1003, leaves the network files alone and never reboots. prepareReset only asks and
 * logs the question, and a non-administrator role gets no reaction at all.
 */
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "common/guisettings.h"
#include "common/kt7settings.h"
#include "common/networkconfiguration.h"
#include "common/notification.h"
#include "common/settings_system.h"
#include "common/settingsfilepath.h"
#include "common/user.h"
#include "datahandling/database/databasemethod.h"
#include "datahandling/database/databaseresult.h"
#include "datahandling/database/databaseuser.h"
#include "datahandling/model/method.h"
#include "gui/viewmodels/system/adminareaviewmodel.h"
#include "tests/gui/viewmodels/system/systemrig.h"
#include "tests/support/resultfixture/resultfixture.h"
#include "tests/support/statewait.h"

using KT7Test::SystemRig;

namespace {

// The instrument's own network file contents; writeFactorySettings turns them into something
// different, which resetDeletesEverythingAndRestarts checks first.
const QByteArray ownStatic("[Match]\nName=eth0\n\n[Network]\nAddress=10.20.30.40/16\nGateway=10.20.0.1\nDHCP=no\n");
const QByteArray ownDhcp("[Match]\nName=eth0\n\n[Network]\nDHCP=no\n");

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as (missing), so a comparison still shows whether it was
    // removed.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

bool writeFile(const QString& path, const QByteArray& content)
{
    // Creates the parent folders first; the write counts as done only when every byte was written.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

} // namespace

class TestAdminAreaViewModel : public QObject
{
    Q_OBJECT

private slots:
    // Lets QSignalSpy record and the tests read the Global::NotificationType argument of
    // showNotification.
    void initTestCase() { qRegisterMetaType<Global::NotificationType>(); }
    void init();
    void cleanup();

    void resetDeletesEverythingAndRestarts();
    void resetWithAFailingStepKeepsNetworkAndDoesNotRestart();
    void declinedResetOnlyLogsTheQuestion();
    void labUserCannotReset();
    void resetLeavesFilesOutsideTheDataFolders_data();
    void resetLeavesFilesOutsideTheDataFolders();

private:
    // Results, methods, users, events, GUI settings, method files, logs and own network files.
    void fillEverything();
    // Rows of the four databases: results, methods, users, events.
    QVariantList rows();
    QString guiFile() { return m_rig->services->settings()->settingsFilePath()->filePathGui(); }
    SettingsSystem* system() { return m_rig->services->settings()->settingsSystem(); }
    QString methodFolder() { return m_rig->device()->folderMethod(); }
    QStringList methodFolderEntries()
    {
        return QDir(methodFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    }
    QByteArray networkFiles()
    {
        // Both network files joined by | so a single comparison covers them.
        return contentOf(system()->getStaticIpFilePath()) + "|" + contentOf(system()->getDhcpFilePath());
    }
    // Every shutdown call the bench's tools recorded, each with its arguments.
    QList<QStringList> reboots() { return m_rig->bench.tools().calls(QStringLiteral("shutdown")); }

    std::unique_ptr<SystemRig> m_rig;
    std::unique_ptr<AdminAreaViewModel> m_model;
    // Row counts of the four databases right after fillEverything, each above zero.
    QVariantList m_filled;
    // The method folder also holds what the program keeps there itself.
    QStringList m_methodEntries;
    // The method folder as a reset should leave it: before minus the top-level a.ipm and z.ipm, so
    // b.IPM.txt, notes.txt and sub stay.
    QStringList withoutMethodFiles() const
    {
        QStringList kept = m_methodEntries;
        kept.removeAll("a.ipm");
        kept.removeAll("z.ipm");
        return kept;
    }
};

void TestAdminAreaViewModel::init()
{
    // A fresh rig per test, so each reset works on files nobody else touched.
    m_rig = std::make_unique<SystemRig>();
    QVERIFY(m_rig->start());
    m_model = std::make_unique<AdminAreaViewModel>();
    m_model->init(m_rig->context.get());
    fillEverything();
}

void TestAdminAreaViewModel::cleanup()
{
    // The model goes before the rig whose context it was initialised with.
    m_model.reset();
    m_rig.reset();
}

void TestAdminAreaViewModel::fillEverything()
{
    ServiceCollection& services = *m_rig->services;
    const RunInfo run = KT7Test::fixtureRun(7);
    QVERIFY(services.databaseResult()->resultToDb(run));
    QVERIFY(services.databaseMethod()->methodToDb(*run.methodData(), false, false));
    User user(QStringLiteral("LAB1"), QStringLiteral("Lab user"), false, nullptr);
    QVERIFY(services.databaseUser()->insertUserToDb(user, QStringLiteral("secret-1")));
    Notification entry;
    // Looking up notification 2040 yields the only event expected in the log before the reset.
    services.notificationHandler()->getNotification(entry, 2040);
    // Resets need the Administrator role; labUserCannotReset switches to another one.
    services.settings()->guiSettings()->setCurrentRole(QStringLiteral("Administrator"));
    services.settings()->guiSettings()->setDateFormat(QStringLiteral("dd.MM.yyyy"));
    // Setting GUI values leaves a GUI settings file for the reset to delete.
    QVERIFY(QFile::exists(guiFile()));

    // Only top-level .ipm files should go; b.IPM.txt, notes.txt and sub/c.ipm test what must stay.
    for (const char* name : {"a.ipm", "b.IPM.txt", "notes.txt", "sub/c.ipm", "z.ipm"})
        QVERIFY(writeFile(QDir(methodFolder()).filePath(QString::fromLatin1(name)), "x"));
    // Only top-level log files should go; old/kt7.log and notes.txt test what must stay.
    for (const char* name : {"kt7.log", "kt7.log.1", "old/kt7.log", "notes.txt"})
        QVERIFY(writeFile(QDir(system()->logDir()).filePath(QString::fromLatin1(name)), "log"));
    QVERIFY(writeFile(system()->getStaticIpFilePath(), ownStatic));
    QVERIFY(writeFile(system()->getDhcpFilePath(), ownDhcp));
    // The event may be written later, so this polls until exactly 2040 is in the log.
    QTRY_COMPARE_WITH_TIMEOUT(m_rig->eventNumbers(), QVariantList{2040}, KT7Test::kStateWaitMs);
    m_filled = rows();
    m_methodEntries = methodFolderEntries();
    QVERIFY(m_methodEntries.contains("a.ipm"));
    // Each database must hold rows, so a zero count after a reset shows a real deletion.
    for (const QVariant& count : m_filled)
        QVERIFY2(count.toInt() > 0, qPrintable(count.toString()));
}

QVariantList TestAdminAreaViewModel::rows()
{
    const SettingsDevice* device = m_rig->device();
    QVariantList counts;
    // column yields a failure text in place of a count when a file or table cannot be read, and
    // that text never compares equal to a number.
    counts << SystemRig::column(device->resultPath(), QStringLiteral("SELECT COUNT(*) FROM resultlist")).value(0)
           << SystemRig::column(device->methodPath(), QStringLiteral("SELECT COUNT(*) FROM methodlist")).value(0)
           << SystemRig::column(device->userDbPath(), QStringLiteral("SELECT COUNT(*) FROM userlist")).value(0)
           << SystemRig::column(m_rig->eventLogFile(), QStringLiteral("SELECT COUNT(*) FROM eventlog")).value(0);
    return counts;
}

void TestAdminAreaViewModel::resetDeletesEverythingAndRestarts()
{
    // The factory values written into copies of the same files.
    QTemporaryDir factory;
    QVERIFY(writeFile(factory.filePath("static.network"), ownStatic));
    QVERIFY(writeFile(factory.filePath("dhcp.network"), ownDhcp));
    // Factory settings go into temporary copies of the own files, giving the expected result
    // without touching the rig's files.
    QVERIFY(NetworkConfiguration(factory.filePath("static.network"), factory.filePath("dhcp.network")).writeFactorySettings());
    const QByteArray factoryFiles = contentOf(factory.filePath("static.network")) + "|" + contentOf(factory.filePath("dhcp.network"));
    // Without this difference the later comparison could not tell a reset from no change.
    QVERIFY(networkFiles() != factoryFiles);

    QSignalSpy shown(m_model.get(), &AdminAreaViewModel::showNotification);
    QSignalSpy home(m_model.get(), &AdminAreaViewModel::home);
    QElapsedTimer sinceReset;
    sinceReset.start();
    // startReset is emitted directly, skipping the question that prepareReset shows.
    emit m_model->startReset();

    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.first().at(0).value<Global::NotificationType>(), Global::SUCCESSTYPE);
    QCOMPARE(shown.first().at(1).toInt(), 3007);
    QCOMPARE(home.count(), 1);
    // Every table of the result file, not only the list.
    for (int count : KT7Test::tableCounts(m_rig->services->databaseResult()->database()))
        QCOMPARE(count, 0);
    // Afterwards the event log holds only the reset's own 3007, so the counts become 0, 0, 0 and
    // 1.
    QTRY_COMPARE_WITH_TIMEOUT(m_rig->eventNumbers(), QVariantList{3007}, KT7Test::kStateWaitMs);
    QCOMPARE(rows(), (QVariantList{0, 0, 0, 1}));
    QCOMPARE(methodFolderEntries(), withoutMethodFiles());
    QVERIFY(methodFolderEntries().contains("notes.txt"));
    QVERIFY(QFile::exists(QDir(methodFolder()).filePath("sub/c.ipm")));
    QVERIFY(!QFile::exists(guiFile()));
    // The log files only.
    QCOMPARE(QDir(system()->logDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
             (QStringList{"notes.txt", "old"}));
    QVERIFY(QFile::exists(QDir(system()->logDir()).filePath("old/kt7.log")));
    QCOMPARE(networkFiles(), factoryFiles);

    // The restart comes after the pause, through the flush and the system's reboot.
    QCOMPARE(reboots(), QList<QStringList>());
    QTRY_COMPARE_WITH_TIMEOUT(reboots(), (QList<QStringList>{{"-r", "now"}}), KT7Test::kStateWaitMs);
    // By then at least restartDelayMs has passed, less 100 ms of tolerance.
    QVERIFY2(sinceReset.elapsed() >= AdminAreaViewModel::restartDelayMs - 100,
             qPrintable(QString::number(sinceReset.elapsed())));
    const QStringList order = m_rig->bench.tools().callOrder();
    // In the tools' call order, sync comes before shutdown.
    QVERIFY2(order.indexOf(QRegularExpression("^sync.*")) < order.indexOf(QRegularExpression("^shutdown.*")),
             qPrintable(order.join(", ")));
}

void TestAdminAreaViewModel::resetWithAFailingStepKeepsNetworkAndDoesNotRestart()
{
    const QByteArray before = networkFiles();
    {
        // Another connection on the same file: the trigger holds for every connection.
        const QString name = QStringLiteral("refusing");
        {
            // The QSqlDatabase must go out of scope before removeDatabase, hence the inner block.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(m_rig->device()->userDbPath());
            QVERIFY(db.open());
            QVERIFY(KT7Test::refuse(db, QStringLiteral("DELETE"), QStringLiteral("userlist")));
        }
        QSqlDatabase::removeDatabase(name);
    }
    QSignalSpy shown(m_model.get(), &AdminAreaViewModel::showNotification);
    QSignalSpy home(m_model.get(), &AdminAreaViewModel::home);
    emit m_model->startReset();

    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.first().at(0).value<Global::NotificationType>(), Global::ERRORTYPE);
    // The refused user deletion shows error 1003 and does not go home.
    QCOMPARE(shown.first().at(1).toInt(), 1003);
    QCOMPARE(home.count(), 0);
    // The other steps ran all the same.
    QCOMPARE(rows(), (QVariantList{0, 0, m_filled.at(2), 1}));
    QTRY_COMPARE_WITH_TIMEOUT(m_rig->eventNumbers(), QVariantList{1003}, KT7Test::kStateWaitMs);
    QVERIFY(!QFile::exists(guiFile()));
    QCOMPARE(methodFolderEntries(), withoutMethodFiles());
    QVERIFY(methodFolderEntries().contains("notes.txt"));
    QCOMPARE(networkFiles(), before);
    // Waits past the restart delay plus 1500 ms to show that no reboot follows a failed reset.
    QTest::qWait(AdminAreaViewModel::restartDelayMs + 1500); // short: nothing may come
    QCOMPARE(reboots(), QList<QStringList>());
}

void TestAdminAreaViewModel::declinedResetOnlyLogsTheQuestion()
{
    const QByteArray network = networkFiles();
    QSignalSpy shown(m_model.get(), &AdminAreaViewModel::showNotification);
    // prepareReset only asks, with a WARNINGRESET notification 2033.
    emit m_model->prepareReset();
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.first().at(0).value<Global::NotificationType>(), Global::WARNINGRESET);
    QCOMPARE(shown.first().at(1).toInt(), 2033);
    QCOMPARE(shown.first().at(2).toString(), QStringLiteral("Proceed with factory reset?"));
    // "No": the overlay closes and raises nothing.
    QTRY_COMPARE_WITH_TIMEOUT(m_rig->eventNumbers(), (QVariantList{2040, 2033}), KT7Test::kStateWaitMs);
    m_filled[3] = m_filled.at(3).toInt() + 1;
    QCOMPARE(rows(), m_filled);
    QVERIFY(QFile::exists(guiFile()));
    QCOMPARE(methodFolderEntries(), m_methodEntries);
    QCOMPARE(networkFiles(), network);
}

void TestAdminAreaViewModel::labUserCannotReset()
{
    // The role changes before both emits, so neither the question nor the reset itself may happen.
    m_rig->services->settings()->guiSettings()->setCurrentRole(QStringLiteral("Lab user"));
    QSignalSpy shown(m_model.get(), &AdminAreaViewModel::showNotification);
    emit m_model->prepareReset();
    emit m_model->startReset();
    QCOMPARE(shown.count(), 0);
    QCOMPARE(rows(), m_filled);
    QVERIFY(QFile::exists(guiFile()));
    QCOMPARE(methodFolderEntries(), m_methodEntries);
    // The three top-level log files, kt7.log, kt7.log.1 and notes.txt, are all still there.
    QCOMPARE(QDir(system()->logDir()).entryList(QDir::Files).size(), 3);
    QTest::qWait(500); // short: nothing may come
    QCOMPARE(reboots(), QList<QStringList>());
}

void TestAdminAreaViewModel::resetLeavesFilesOutsideTheDataFolders_data()
{
    QTest::addColumn<QString>("settingsFile");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("kept");
    // The log folder in use: the reset removes the log files in it.
    QTest::addColumn<QString>("logFolder");
    const QString elsewhere = QStringLiteral("/tmp/elsewhere");
    // Resolves through the .. steps to /tmp/elsewhere: up from kt to sdcard, then media, then the
    // root; so the kept file is the same as for elsewhere.
    const QString escaping = QStringLiteral("/media/sdcard/kt/../../../tmp/elsewhere");
    const QString factoryLogs = QStringLiteral("/media/sdcard/kt/logs");
    auto row = [](const char* name, const char* settingsFile, const char* key, const QString& path, const QString& kept,
                  const QString& logFolder) {
        QTest::newRow(name) << QString::fromLatin1(settingsFile) << QString::fromLatin1(key) << path << kept
                            << logFolder;
    };
    // Each row writes key = path into the device, system or file-path settings file and names the
    // file that must survive the reset.
    row("method folder elsewhere", "device", "methodFolder", elsewhere, elsewhere + "/a.ipm", factoryLogs);
    row("method folder escaping", "device", "methodFolder", escaping, elsewhere + "/a.ipm", factoryLogs);
    row("GUI settings elsewhere", "filepath", "filePathGuiSettings", elsewhere + "/keep.cfg", elsewhere + "/keep.cfg",
        factoryLogs);
    row("GUI settings escaping", "filepath", "filePathGuiSettings", escaping + "/keep.cfg", elsewhere + "/keep.cfg",
        factoryLogs);
    // The log folder: outside the data folders or holding another file of the
    // instrument, the factory one is used and a log file in the named one
    // stays; a folder of its own is used, and only its log files go.
    row("log folder on the operation data", "system", "logDir", "/opt/Device/operation_data",
        "/opt/Device/operation_data/keep.log", factoryLogs);
    row("log folder holding the GUI settings", "system", "logDir", "/media/sdcard/kt/cfg_user",
        "/media/sdcard/kt/cfg_user/keep.log", factoryLogs);
    // A log folder of its own is used: its kt7.log goes while keep.cfg in it stays.
    row("log folder of its own", "system", "logDir", "/media/sdcard/kt/own_logs", "/media/sdcard/kt/own_logs/keep.cfg",
        "/media/sdcard/kt/own_logs");
}

// A method folder, GUI settings file or log folder named outside the data
// folders or over other files in the settings files: the reset removes the
// factory ones, never those named; of a log folder only the log files.
void TestAdminAreaViewModel::resetLeavesFilesOutsideTheDataFolders()
{
    QFETCH(QString, settingsFile);
    QFETCH(QString, key);
    QFETCH(QString, path);
    QFETCH(QString, kept);
    QFETCH(QString, logFolder);
    // The rig from init is dropped because the settings must be edited before start, so the
    // services read the changed path.
    m_model.reset();
    m_rig.reset();
    m_rig = std::make_unique<SystemRig>();
    // The row's absolute path is taken under the bench's root, as is the log folder checked below.
    const QString keptFile = m_rig->bench.root().path(kept);
    QVERIFY(writeFile(keptFile, "outside"));
    QVERIFY(m_rig->bench.editSettings([&](KT7Settings& settings) {
        // Chooses the settings file named by the row: device, system, or file-path settings
        // otherwise.
        const QString settingsPath = settingsFile == QLatin1String("device")   ? settings.settingsDevice()->filePath()
                                     : settingsFile == QLatin1String("system") ? settings.settingsSystem()->filePath()
                                                                               : settings.settingsFilePath()->filePath();
        QSettings file(settingsPath, QSettings::IniFormat);
        file.setValue(key, path);
        file.sync();
    }));
    QVERIFY(m_rig->start());
    m_model = std::make_unique<AdminAreaViewModel>();
    m_model->init(m_rig->context.get());
    GuiSettings* gui = m_rig->services->settings()->guiSettings();
    gui->setCurrentRole(QStringLiteral("Administrator"));
    gui->setDateFormat(QStringLiteral("dd.MM.yyyy"));
    // methodFolder() is the folder in use, the factory one here, so this a.ipm is the file the
    // reset must delete.
    const QString used = QDir(methodFolder()).filePath(QStringLiteral("a.ipm"));
    QVERIFY(writeFile(used, "x"));
    QVERIFY(writeFile(system()->getStaticIpFilePath(), ownStatic));
    QVERIFY(writeFile(system()->getDhcpFilePath(), ownDhcp));
    // The folder in use is the row's logFolder: the factory logs for a folder outside the data
    // folders or shared with other files, the named folder when it is its own.
    QCOMPARE(system()->logDir(), m_rig->bench.root().path(logFolder));
    const QString log = QDir(system()->logDir()).filePath(QStringLiteral("kt7.log"));
    QVERIFY(writeFile(log, "log"));
    QVERIFY(QFile::exists(guiFile()));

    QSignalSpy shown(m_model.get(), &AdminAreaViewModel::showNotification);
    emit m_model->startReset();
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.first().at(1).toInt(), 3007);
    QVERIFY(!QFile::exists(used));
    QVERIFY(!QFile::exists(guiFile()));
    QVERIFY(!QFile::exists(log));
    // The file named in the settings keeps its content even though the reset ran.
    QCOMPARE(contentOf(keptFile), QByteArray("outside"));
}

QTEST_MAIN(TestAdminAreaViewModel)
#include "tst_adminareaviewmodel.moc"
