// The update from the stick to the next start, with the built updater:
// "yes" on the question starts the updater the package carries, detached,
// as the instrument program does; its stop stage and its window stage run
// on the private display with the system tools recorded and the
// instrument's files under the context's temporary root; the start-up
// screen then reports the result the updater left.
#include <QtTest>

#include <signal.h>

#include <memory>

#include "gui/viewmodels/measurement/initializeviewmodel.h"
#include "gui/viewmodels/system/updatesoftwareviewmodel.h"
#include "tests/support/processlist.h"
#include "tests/support/screencontext/screencontexttest.h"
#include "tests/support/statewait.h"
#include "tests/support/testsysroot.h"
#include "tests/support/updatepackage/updatepackagebuilder.h"
#include "tests/support/usbstickfake.h"

using KT7Test::ScreenContext;
using KT7Test::UpdatePackageContents;

namespace {

const char kPublicKey[] = "/opt/Device/cfg_factory/update/update_public.pem";
const char kUpdateResult[] = "/opt/Device/tmp/updateResult.cfg";
const char kUpdater[] = "/tmp/install/Updater";
const char kInstalled[] = "/opt/Device/isw";
const int kUpdateQuestion = 2028;
// A sanitizer build on a loaded machine takes its time.
constexpr int kWaitMs = 120000;

const QByteArray kScriptStart = "version;KT7;2.1.0\n";
const QByteArray kScriptSteps = "backup;isw.tar.bz2;/opt/Device/isw\n"
                                "copy;files/KT7Main;/opt/Device/isw/bin/\n"
                                "copy;files/libkt7core.so.1;/opt/Device/isw/lib/\n";

QStringList joined(const QList<QStringList>& calls)
{
    QStringList lines;
    for (const QStringList& call : calls)
        lines << call.join(QLatin1Char(' '));
    return lines;
}

// The parent's id from "/proc/<id>/status"; 0 when the process is gone.
qint64 parentOf(qint64 id)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(id));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("PPid:"))
            return line.mid(5).trimmed().toLongLong();
    }
    return 0;
}

// What the test has seen of the updater's processes. The process list is
// read while the stop stage hands over to the window stage, and one reading
// can miss both (the one ending, the other not yet listed): only what was
// seen once stays true.
class UpdaterSightings
{
public:
    explicit UpdaterSightings(const QString& program)
        : m_program(program)
    {
    }

    // Reads the process list; true once some updater was seen running.
    bool look()
    {
        for (const qint64 id : KT7Test::processesOf(m_program)) {
            m_seen = true;
            m_asChild = m_asChild || parentOf(id) == QCoreApplication::applicationPid();
        }
        return m_seen;
    }
    bool seenAsChild() const { return m_asChild; }

private:
    QString m_program;
    bool m_seen = false;
    bool m_asChild = false;
};

} // namespace

class TestUpdateSoftwareFlow : public KT7Test::ScreenContextTest
{
    Q_OBJECT
private slots:
    void cleanup();

    void updateToNextStart_data();
    void updateToNextStart();

protected:
    void prepare(ScreenContext& context) override;

private:
    // Ends what is left of the updater, by its ids, so that no case leaks one.
    void endLeftUpdaters();

    std::unique_ptr<KT7Test::UpdatePackageBuilder> m_builder;
    std::unique_ptr<KT7Test::UsbStickFake> m_stick;
    QString m_program;
};

void TestUpdateSoftwareFlow::prepare(ScreenContext& context)
{
    m_builder = std::make_unique<KT7Test::UpdatePackageBuilder>();
    QVERIFY(m_builder->isValid());
    for (const char* folder : {"/tmp", "/opt/Device/tmp", "/opt/Device/cfg_factory/update"})
        QVERIFY(context.root().mkpath(QLatin1String(folder)));
    QVERIFY(QFile::copy(m_builder->publicKeyPath(), context.root().path(QLatin1String(kPublicKey))));
    // The stop stage's tools beside the flash tools, opkg and systemctl the context fakes already.
    for (const char* tool : {"pidof", "kill"})
        QVERIFY(context.tools().addTool(QLatin1String(tool)));
    m_stick = std::make_unique<KT7Test::UsbStickFake>(context.tools(), context.root());
    QVERIFY(context.tools().isValid());
    m_program = context.root().path(QLatin1String(kUpdater));
}

void TestUpdateSoftwareFlow::cleanup()
{
    endLeftUpdaters();
    if (m_stick)
        m_stick->pull();
}

void TestUpdateSoftwareFlow::endLeftUpdaters()
{
    if (m_program.isEmpty())
        return;
    const QList<qint64> left = KT7Test::processesOf(m_program);
    for (const qint64 id : left)
        ::kill(pid_t(id), SIGKILL);
    KT7_TRY_VERIFY(KT7Test::processesOf(m_program).isEmpty(), kWaitMs);
    QVERIFY2(left.isEmpty(), "an updater was still running");
}

void TestUpdateSoftwareFlow::updateToNextStart_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<QString>("restart");
    QTest::addColumn<int>("reported");
    QTest::addColumn<QString>("report");

    QTest::newRow("good package: files replaced, program started again")
        << kScriptStart + "reset;0;1\nautoreset;2\n" + kScriptSteps << true << "start kt7" << 3006
        << "SW update performed successfully to KT72.1.0";
    QTest::newRow("a step fails after the copy: rollback, instrument restarted")
        << kScriptStart + "reset;1;1\nautoreset;2\n" + kScriptSteps + "execshell;exit 4\n" << false
        << "--force --force reboot" << 2027 << "Update error.";
}

void TestUpdateSoftwareFlow::updateToNextStart()
{
    QFETCH(QByteArray, script);
    QFETCH(bool, succeeds);
    QFETCH(QString, restart);
    QFETCH(int, reported);
    QFETCH(QString, report);
    ScreenContext& context = this->context();
    KT7Test::TestSysroot& root = context.root();

    const QString installed = root.path(QLatin1String(kInstalled));
    QVERIFY(root.writeFile(QStringLiteral("/opt/Device/isw/bin/KT7Main"), "old program"));
    QVERIFY(QFile::setPermissions(installed + QStringLiteral("/bin/KT7Main"),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QVERIFY(root.writeFile(QStringLiteral("/opt/Device/isw/lib/libkt7core.so.1"), "old library"));
    const QMap<QString, QByteArray> before = KT7Test::folderTree(installed);

    UpdatePackageContents contents;
    contents.script = script;
    contents.innerName = QStringLiteral("kt7_2.1.0.tar.bz2");
    contents.checksumName = QStringLiteral("kt7_2.1.0.md5sum");
    contents.updaterProgram = QStringLiteral(KT7_UPDATER_PROGRAM);
    contents.files = {{QStringLiteral("files/KT7Main"), "new program"},
                      {QStringLiteral("files/libkt7core.so.1"), "new library"}};
    QVERIFY(QDir().mkpath(m_stick->folder() + QStringLiteral("/install")));
    QVERIFY(m_builder->writePackage(m_stick->folder() + QStringLiteral("/install/kt7_2.1.0.tar.bz2"), contents));
    m_stick->insert();

    UpdateSoftwareViewModel screen;
    QSignalSpy shown(&screen, &UpdateSoftwareViewModel::showNotification);
    QSignalSpy back(&screen, &UpdateSoftwareViewModel::back);
    screen.init(&context);
    KT7_TRY_VERIFY(!shown.isEmpty(), kWaitMs);
    QCOMPARE(shown.first().at(1).toInt(), kUpdateQuestion);
    QCOMPARE(shown.first().at(4).toString(), QStringLiteral("KT72.1.0?"));
    QVERIFY(!m_stick->mounted());
    QVERIFY(QFileInfo(m_program).isExecutable());

    emit screen.startUpdate();
    QCOMPARE(shown.count(), 1);
    QCOMPARE(back.count(), 0);
    // Either stage; the window stage alone lives for seconds.
    UpdaterSightings updaters(m_program);
    KT7_TRY_VERIFY(updaters.look(), kWaitMs);
    // The stop stage starts the window stage; that one writes the result and ends by itself.
    // Neither runs as a child of this program.
    KT7_TRY_VERIFY((updaters.look(), root.exists(QLatin1String(kUpdateResult))), kWaitMs);
    QVERIFY2(!updaters.seenAsChild(), "an updater ran as a child of this program");
    KT7_TRY_VERIFY(KT7Test::processesOf(m_program).isEmpty(), kWaitMs);
    screen.deinit();

    QCOMPARE(root.readFile(QLatin1String(kUpdateResult)),
             QByteArray("version;KT7;2.1.0\n") + (succeeds ? "1\n" : "0\n"));
    // Stopped by the stop stage and again by the window stage; its end runs detached.
    KT7_TRY_COMPARE(joined(context.tools().calls(QStringLiteral("systemctl"))),
                    (QStringList{"stop kt7", "stop kt7", restart}), kWaitMs);
    QVERIFY(context.tools().calls(QStringLiteral("pidof")).isEmpty());
    QVERIFY(context.tools().calls(QStringLiteral("kill")).isEmpty());
    QVERIFY(QFileInfo(m_program).dir().exists(QStringLiteral("isw.tar.bz2")));
    if (succeeds) {
        QCOMPARE(root.readFile(QStringLiteral("/opt/Device/isw/bin/KT7Main")), QByteArray("new program"));
        QCOMPARE(root.readFile(QStringLiteral("/opt/Device/isw/lib/libkt7core.so.1")), QByteArray("new library"));
    } else {
        QCOMPARE(KT7Test::folderTree(installed), before);
    }

    // The instrument program's next start reports the update once.
    InitializeViewModel startUp;
    startUp.init(&context);
    startUp.deinit();
    QVERIFY(!root.exists(QLatin1String(kUpdateResult)));
    const QList<KT7Test::EventLogEntry> rows = context.eventLog();
    QVERIFY(!rows.isEmpty());
    QCOMPARE(rows.last().number, reported);
    QCOMPARE(rows.last().action, report);
}

QTEST_MAIN(TestUpdateSoftwareFlow)
#include "tst_updatesoftwareflow.moc"
