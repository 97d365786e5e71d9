#include <QtTest>

#include <algorithm>
#include <initializer_list>
#include <memory>

#include <QGuiApplication>
#include <QProcess>
#include <QQuickItem>
#include <QScreen>
#include <QSqlDatabase>
#include <QSqlQuery>

#include "common/contextbase.h"
#include "common/kt7settings.h"
#include "common/servicecollectionbase.h"
#include "common/settings_system.h"
#include "datahandling/database/databaseeventlog.h"
#include "gui/controller/screencontroller.h"
#include "gui/shell/notificationviewmodel.h"
#include "tests/gui/walks/walkkit.h"
#include "tests/support/childerrorcapture.h"
#include "tests/support/processlist.h"
#include "tests/support/programprocess.h"
#include "tests/support/statewait.h"
#include "tests/support/testsysroot.h"
#include "tests/support/updatepackage/updatepackagebuilder.h"
#include "tests/support/usbstickfake.h"

using KT7Test::ChildErrorCapture;
using KT7Test::ScreenDriver;
using KT7Test::UpdatePackageBuilder;
using KT7Test::UsbStickFake;
using KT7Test::Walk;

namespace {

const int kUpdateQuestion = 2028;
const int kUpdatePerformed = 3006;
const int kUpdateError = 2027;
// The version the package's script names, as the instrument puts it together.
const char kVersion[] = "2.1.0.100";
const char kScript[] = "version;2.1.0;.100\n"
                       "reset;0;1\n"
                       "autoreset;1\n"
                       "backup;isw.tar.bz2;/opt/Device/isw/resources\n"
                       "copy;files/release.txt;/opt/Device/isw/resources/\n";
const char kRelease[] = "release 2.1.0.100\n";
const char kStickPackage[] = "/media/usb/install/kt7_2.1.0.tar.bz2";
const char kResultFile[] = "/opt/Device/tmp/updateResult.cfg";
const char kUpdaterPath[] = "/tmp/install/Updater";
// Pictures of the display while the updater runs, at most; taken when caught, not required.
const int kUpdaterPictures = 5;
// A sanitizer build on a loaded machine takes its time.
const int kUpdaterWait = 120000;

bool near(QRgb got, QRgb want)
{
    return qAbs(qRed(got) - qRed(want)) <= 8 && qAbs(qGreen(got) - qGreen(want)) <= 8
        && qAbs(qBlue(got) - qBlue(want)) <= 8;
}

// Points of a coarse grid over the picture near one of the colours.
int countOf(const QImage& picture, std::initializer_list<QRgb> colours)
{
    int points = 0;
    for (int y = 0; y < picture.height(); y += 4) {
        for (int x = 0; x < picture.width(); x += 4) {
            const QRgb pixel = picture.pixel(x, y);
            points += std::any_of(colours.begin(), colours.end(), [pixel](QRgb c) { return near(pixel, c); });
        }
    }
    return points;
}

// Whether the updater's window is on the display: its left panel shows
// green while it starts and runs, in colours no screen of the instrument
// program uses. The panel is 91 x 221 pixels: some 1200 points of the grid.
// Its red of a failed step is left out: it is the red of the program's own
// error notifications, which would be taken for the updater's window.
bool showsUpdater(const QImage& display)
{
    return countOf(display, {qRgb(0, 127, 0), qRgb(152, 194, 31)}) > 600;
}

QImage display()
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
}

// The event log's numbers and texts (header and message), oldest first, read from its file.
QList<QPair<int, QString>> eventLogRows(const QString& file)
{
    QList<QPair<int, QString>> rows;
    const QString connection = QStringLiteral("walk-update-eventlog");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(QStringLiteral("SELECT number, action || ' ' || message FROM eventlog ORDER BY id"))) {
                while (query.next())
                    rows << qMakePair(query.value(0).toInt(), query.value(1).toString());
            }
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return rows;
}

QList<int> numbersOf(const QList<QPair<int, QString>>& rows)
{
    QList<int> numbers;
    for (const auto& row : rows)
        numbers << row.first;
    return numbers;
}

QString rowsText(const QList<QPair<int, QString>>& rows)
{
    QStringList lines;
    for (const auto& row : rows)
        lines << QStringLiteral("%1 %2").arg(row.first).arg(row.second);
    return lines.join(QStringLiteral(" | "));
}

} // namespace

// A software update from a USB stick as an administrator takes it: the
// package offered, declined once, then taken; the real updater stops the
// program (a recording systemctl here), shows its own window on the same
// display, runs the package's script and ends by itself; the program,
// started again, logs the update with the package's version.
class TestWalkUpdate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void update();

private:
    void steps();
    void toUpdateScreen();
    void offeredFromStick(bool stickFirst);
    void watchUpdater(const ChildErrorCapture& updaterOutput);
    void startedAgain();
    QString textOf(const QString& name);
    // systemctl's calls for the instrument program's service or the instrument's restart.
    QList<QStringList> serviceCalls() const;

    std::unique_ptr<UpdatePackageBuilder> m_builder;
    Walk* m_walk = nullptr;
    UsbStickFake* m_stick = nullptr;
    QString m_eventLogFile;
};

void TestWalkUpdate::initTestCase()
{
    m_builder = std::make_unique<UpdatePackageBuilder>();
    QVERIFY(m_builder->isValid());
}

void TestWalkUpdate::update()
{
    Walk walk("update");
    m_walk = &walk;
    // The stop stage finds no start script: it stops the service and starts the window stage.
    for (const char* tool : {"pidof", "kill"})
        QVERIFY(walk.tools().addTool(QString::fromLatin1(tool)));
    UsbStickFake stick(walk.tools(), walk.sysroot());
    m_stick = &stick;
    KT7Test::UpdatePackageContents contents;
    contents.script = kScript;
    contents.innerName = QStringLiteral("kt7_2.1.0.tar.bz2");
    contents.checksumName = QStringLiteral("kt7_2.1.0.md5sum");
    contents.updaterProgram = QStringLiteral(KT7_UPDATER_PROGRAM);
    contents.files.insert(QStringLiteral("files/release.txt"), kRelease);
    QVERIFY(walk.sysroot().mkpath("/media/usb/install"));
    QVERIFY(m_builder->writePackage(walk.sysroot().path(kStickPackage), contents));

    KT7_WALK(walk, [this] { steps(); });
    const QString updater = walk.sysroot().path(kUpdaterPath);
    QVERIFY(KT7Test::processesOf(updater).isEmpty());

    startedAgain();
    QVERIFY(KT7Test::processesOf(updater).isEmpty());
}

void TestWalkUpdate::steps()
{
    m_eventLogFile = m_walk->context().services()->databaseEventLog()->absoluteFileName();
    // The factory's key, where the settings name it.
    const QString key = m_walk->context().services()->settings()->settingsSystem()->updatePublicKeyPath();
    QVERIFY(QDir().mkpath(QFileInfo(key).path()));
    QVERIFY(QFile::copy(m_builder->publicKeyPath(), key));

    QVERIFY2(m_walk->logIn(), qPrintable(m_walk->problem()));
    offeredFromStick(false);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(m_walk->tapTo("noButton", "AdminArea"), qPrintable(m_walk->problem()));
    QVERIFY(!m_stick->mounted());
    QVERIFY(m_walk->sysroot().exists(kStickPackage));
    QVERIFY(serviceCalls().isEmpty());

    // Again, the stick still plugged in: now taken.
    offeredFromStick(true);
    if (QTest::currentTestFailed())
        return;
    // The updater shares this process's standard error and says there when its window is up.
    const ChildErrorCapture updaterOutput;
    QVERIFY(updaterOutput.isValid());
    QVERIFY2(m_walk->tapTo("yesButton", "UpdateSoftware"), qPrintable(m_walk->problem()));
    watchUpdater(updaterOutput);
}

void TestWalkUpdate::toUpdateScreen()
{
    // Home, or the admin area after the first answer.
    if (m_walk->screenName() == "Home") {
        QVERIFY2(m_walk->tapTo("systemButton", "System"), qPrintable(m_walk->problem()));
        QVERIFY2(m_walk->tapTo("settingsButton", "Settings"), qPrintable(m_walk->problem()));
        QVERIFY2(m_walk->tapTo("adminAreaButton", "AdminArea"), qPrintable(m_walk->problem()));
    }
    QVERIFY2(m_walk->tapTo("updateSoftwareButton", "UpdateSoftware"), qPrintable(m_walk->problem()));
}

void TestWalkUpdate::offeredFromStick(bool stickFirst)
{
    toUpdateScreen();
    if (QTest::currentTestFailed())
        return;
    if (!stickFirst) {
        // No stick yet: the screen asks for one until it comes.
        QObject* viewModel = m_walk->driver().screen()->property("viewModel").value<QObject*>();
        QVERIFY(viewModel);
        KT7_TRY_VERIFY(viewModel->property("progressInPercent").toInt() >= 20, KT7Test::kStateWaitMs);
        QCOMPARE(textOf("line1"), QStringLiteral("INSERT"));
        QVERIFY2(m_walk->shot(), qPrintable(m_walk->problem()));
        m_stick->insert();
    }
    KT7_TRY_COMPARE(textOf("line1"), QStringLiteral("RECOGNIZED"), KT7Test::kStateWaitMs);
    QVERIFY2(m_walk->shot(), qPrintable(m_walk->problem()));

    // The package is checked and unpacked before the question comes.
    QVERIFY2(m_walk->waitFor("Notification"), qPrintable(m_walk->problem()));
    const NotificationViewModel* question = m_walk->parts().controller.getNotificationViewModel();
    QCOMPARE(question->getId(), kUpdateQuestion);
    QCOMPARE(question->getInformation(), QString::fromLatin1(kVersion) + QLatin1Char('?'));
    QVERIFY(m_walk->sysroot().exists("/tmp/install/update.cfg"));
    QVERIFY(!m_stick->mounted());
    QVERIFY2(m_walk->shot(), qPrintable(m_walk->problem()));
}

void TestWalkUpdate::watchUpdater(const ChildErrorCapture& updaterOutput)
{
    // The updater is on its own: the walk pictures the display until it has
    // ended, but a loaded machine may show its window between two looks.
    const QString updater = m_walk->sysroot().path(kUpdaterPath);
    int seen = 0;
    QImage kept;
    const bool ended = QTest::qWaitFor(
        [&] {
            const bool done = m_walk->sysroot().exists(kResultFile) && KT7Test::processesOf(updater).isEmpty();
            const QImage now = display();
            if (seen < kUpdaterPictures && showsUpdater(now) && now != kept) {
                if (!m_walk->keep(now, QStringLiteral("Updater")))
                    return true;
                kept = now;
                ++seen;
            }
            return done;
        },
        kUpdaterWait);
    QVERIFY2(m_walk->problem().isEmpty(), qPrintable(m_walk->problem()));
    QVERIFY2(ended, qPrintable(QStringLiteral("the updater ran on: %1").arg(KT7Test::processesOf(updater).size())));
    QVERIFY2(updaterOutput.text().contains("Updater: window shown\n"), "the updater's window never showed");
    if (seen == 0)
        qInfo("No picture of the updater's window: it showed between two looks");
    // Its window is gone with it. By the clock: each look is a picture of the whole display.
    QImage shown;
    const bool gone = QTest::qWaitFor([&] { return !showsUpdater(shown = display()); }, kUpdaterWait);
    QVERIFY2(m_walk->keep(shown, QStringLiteral("UpdaterEnded")), qPrintable(m_walk->problem()));
    QVERIFY2(gone, "the updater's window still showed after it ended (picture UpdaterEnded)");

    // The script ran: its file copied, the result written; the end asked for no restart.
    QCOMPARE(m_walk->sysroot().readFile("/opt/Device/isw/resources/release.txt"), QByteArray(kRelease));
    QCOMPARE(m_walk->sysroot().readFile(kResultFile), QByteArray("version;2.1.0;.100\n1\n"));
    QCOMPARE(serviceCalls(), (QList<QStringList>{{"stop", "kt7"}, {"stop", "kt7"}}));
    QVERIFY(m_walk->tools().calls("pidof").isEmpty());
    // The stop was recorded only: this program runs on, still on its screen.
    QCOMPARE(m_walk->screenName(), QStringLiteral("UpdateSoftware"));
}

void TestWalkUpdate::startedAgain()
{
    // The program as the service starts it after the update, on the same run data.
    int argc = 1;
    char name[] = "tst_walk_update";
    char* argv[] = {name, nullptr};
    QGuiApplication application(argc, argv);
    QVERIFY(!m_eventLogFile.isEmpty());
    const int rowsBefore = eventLogRows(m_eventLogFile).size();
    QVERIFY(rowsBefore > 0);

    KT7Test::ProgramProcess program;
    QByteArray output;
    // Its start-up check passes: the login follows.
    QVERIFY2(KT7Test::startDesktopProgram(program, QStringLiteral(KT7_MAIN_PROGRAM), m_walk->sysroot().root(), output,
                                          "Screen loaded: Login"),
             output.constData());
    QList<QPair<int, QString>> rows;
    const bool logged = QTest::qWaitFor(
        [&] { return numbersOf(rows = eventLogRows(m_eventLogFile).mid(rowsBefore)).contains(kUpdatePerformed); },
        kUpdaterWait);
    QVERIFY2(logged, qPrintable(QStringLiteral("no update in the event log, only: ") + rowsText(rows)));
    // Its login, drawn: the white of its fields and button (the start-up screen has none).
    // By the clock: each look is a picture of the whole display.
    QImage shown;
    const bool drawn =
        QTest::qWaitFor([&] { return countOf(shown = display(), {qRgb(255, 255, 255)}) > 500; }, kUpdaterWait);
    QVERIFY2(m_walk->keep(shown, QStringLiteral("StartedAgain")), qPrintable(m_walk->problem()));
    QVERIFY2(drawn, "the login of the program started again was not drawn (picture StartedAgain)");
    QCOMPARE(numbersOf(rows).count(kUpdatePerformed), 1);
    QVERIFY(!numbersOf(rows).contains(kUpdateError));
    for (const auto& row : rows) {
        if (row.first == kUpdatePerformed)
            QVERIFY2(row.second.contains(QLatin1String(kVersion)), qPrintable(row.second));
    }
    // Read once: the next start reports nothing.
    QVERIFY(!m_walk->sysroot().exists(kResultFile));

    program.terminate();
    QVERIFY(program.waitForFinished(KT7Test::kStateWaitMs));
    output += program.readAll();
    for (const char* crash : {"SIGABRT received", "Terminate called", "Sanitizer", "runtime error:"})
        QVERIFY2(!output.contains(crash), output.constData());
}

QList<QStringList> TestWalkUpdate::serviceCalls() const
{
    QList<QStringList> calls;
    for (const QStringList& call : m_walk->tools().calls("systemctl")) {
        if (call.contains(QLatin1String("kt7")) || call.contains(QLatin1String("reboot"))
            || call.contains(QLatin1String("poweroff")))
            calls << call;
    }
    return calls;
}

QString TestWalkUpdate::textOf(const QString& name)
{
    QQuickItem* screen = m_walk->driver().screen();
    QQuickItem* item = screen ? ScreenDriver::child(screen, name) : nullptr;
    return item ? item->property("text").toString() : QString();
}

// The program makes its own application object.
int main(int argc, char** argv)
{
    TestWalkUpdate test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_walk_update.moc"
