/*
 * Drives the software update screen in the program's window by tapping its QML items, and checks
 * the texts it shows, the overlays it raises, the event log rows it writes and the files it leaves
 * under the test sysroot. prepare builds the package builder and the fake stick, and installs the
 * builder's public key where the instrument reads it. prepareCase then wipes the stick folder, the
 * update directory and the updater's traces before each case. A case writes a package to the stick
 * or has a host offer one, opens the screen with openUpdateSoftware, inserts the stick or taps
 * download, and waits with waitForOverlay for the kQuestion, kUpdateError or kUpdatePerformed
 * notice. init uses a running counter so that each shard of the suite runs only its share of the
 * data rows.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQuickItem>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>

#include "common/guisettings.h"
#include "common/kt7settings.h"
#include "common/settings_system.h"
#include "gui/controller/screencontroller.h"
#include "servicecollection/servicecollection.h"
#include "tests/gui/qml/screentest.h"
#include "tests/support/faketools.h"
#include "tests/support/hosttls/hosttlsserver.h"
#include "tests/support/processlist.h"
#include "tests/support/screenkit/programwindowtest.h"
#include "tests/support/statewait.h"
#include "tests/support/testshard.h"
#include "tests/support/testsysroot.h"
#include "tests/support/updatepackage/updatepackagebuilder.h"
#include "tests/support/usbstickfake.h"

using KT7Test::HostReply;
using KT7Test::PseudoTranslator;
using KT7Test::ScreenContext;
using KT7Test::UpdatePackageContents;

namespace {

// Host command paths: the same strings key the replies set in hostOffering and downloadButton and
// the request count read in downloadFromHost.
const QString kAvailable = QStringLiteral("/Kt7/IsUpdateFileAvailable");
const QString kDownload = QStringLiteral("/Kt7/GetUpdateFile");
// The path the updater is given for its result. answerYes expects it as the updater's second
// argument, and answerYes and longNameShownToItsEnd write an earlier result there before tapping
// Yes.
const QString kResultFile = QStringLiteral("/opt/Device/tmp/updateResult.cfg");
// The package in the stick's install folder, reached through sys(). Only the NoInstallFolder row
// writes the package elsewhere, at the stick's root.
const QString kStickPackage = QStringLiteral("/media/usb/install/kt7_1.2.0.tar.bz2");
// What the package's first script row makes of its version, as asked.
const QString kAsked = QStringLiteral("1.2.0.16678?");
// Notification numbers, compared with the overlay view model's getId in waitForOverlay and with
// the number of the event log's last row.
const int kQuestion = 2028;
const int kUpdateError = 2027;
const int kUpdatePerformed = 3006;
// Bounds for a loaded machine running under the sanitizers, not timings.
const int kWait = 60000;

// Picks the branch of the switch in refusedPackageSaysWhy that spoils the package or the
// instrument before the stick goes in.
enum class Refused { NoKey, Unsigned, CutOff, OtherKey, NoInstallFolder, ScriptRefusedByUpdater };

} // namespace

// Lets QTest::addColumn<Refused> and QFETCH carry the enum through the data rows.
Q_DECLARE_METATYPE(Refused)

// The software update screen in the program's window: the stick's and the
// host's way to the question whether to update, and its answers, tapped as
// the administrator would.
class TestUpdateScreens : public KT7Test::ProgramWindowTest
{
    Q_OBJECT

private slots:
    // Runs before every data row of every slot and decides, through the shard, whether that row
    // runs here.
    void init();

    void fromStickToQuestion();
    void refusedPackageSaysWhy_data();
    void refusedPackageSaysWhy();
    void closeButtonGoesBack();
    void closeButtonDuringTheCheck();
    void downloadButton_data();
    void downloadButton();
    void downloadFromHost();
    void answerYes_data();
    void answerYes();
    void longNameShownToItsEnd_data();
    void longNameShownToItsEnd();
    void longWordFittedInAFewLayouts();
    void textsAreTranslated();

private:
    // prepare sets up what all cases share. prepareCase undoes what one case may have changed, so
    // that the cases can run in any subset.
    void prepare(ScreenContext& context) override;
    void prepareCase(ScreenContext& context) override;

    // The instrument's update key path. The NoKey row deletes this file, and prepareCase copies it
    // back.
    QString publicKey() { return context().collection().settings()->settingsSystem()->updatePublicKeyPath(); }
    // Maps a system path into the test sysroot, so that every file check in this class looks
    // inside the test root.
    QString sys(const QString& systemPath) { return context().root().path(systemPath); }
    QString text(const QString& objectName)
    {
        QQuickItem* item = kit().find(objectName);
        // A missing item yields "<problem>" rather than an empty string, so a failing QCOMPARE
        // prints why the item was not found.
        return item ? item->property("text").toString() : QStringLiteral("<%1>").arg(kit().problem());
    }
    // Joins both status lines with '|', as in "INSERT|USB memory stick", so that one comparison
    // checks the pair.
    QString lines() { return text("line1") + QLatin1Char('|') + text("line2"); }
    // A snapshot of the sysroot's /tmp. Comparing a snapshot taken before the screen with one
    // taken after shows whether any unpacked package was left behind.
    QMap<QString, QByteArray> tmpTree() { return KT7Test::folderTree(sys(QStringLiteral("/tmp"))); }
    // From the admin area by its button, as the administrator comes.
    bool openUpdateSoftware();
    // Empty once the overlay of that number is shown; else what is.
    QString waitForOverlay(int number);
    // The host answers that an update exists and sends this package; a held
    // package only once the test lets it go.
    KT7Test::HostTlsServer* hostOffering(const QByteArray& package, bool held = false);

    // Built once in prepare. It writes signed or unsigned packages and holds the public key that
    // is copied onto the instrument.
    std::unique_ptr<KT7Test::UpdatePackageBuilder> m_builder;
    // Inserted by the cases and pulled again in prepareCase.
    std::unique_ptr<KT7Test::UsbStickFake> m_stick;
    // Every row of every function, in the order they run.
    int m_case = 0;
};

void TestUpdateScreens::init()
{
    // Each case runs in one part of the suite: every one makes the window anew and waits on the stick.
    if (!KT7Test::TestShard::current().takes(m_case++))
        QSKIP("run by another part of the suite");
    ProgramWindowTest::init();
}

void TestUpdateScreens::prepare(ScreenContext& context)
{
    m_builder = std::make_unique<KT7Test::UpdatePackageBuilder>();
    // Every case depends on the builder, so a broken builder fails here once instead of in each
    // case.
    QVERIFY(m_builder->isValid());
    m_stick = std::make_unique<KT7Test::UsbStickFake>(context.tools(), context.root());
    const QString key = context.collection().settings()->settingsSystem()->updatePublicKeyPath();
    // The key's folder may not exist yet in a fresh sysroot. The old key is removed first because
    // QFile::copy refuses to overwrite an existing file.
    QVERIFY(QDir().mkpath(QFileInfo(key).path()));
    QFile::remove(key);
    QVERIFY(QFile::copy(m_builder->publicKeyPath(), key));
    // Longer than a held fake waits: only leaving the screen ends a held check before it goes on.
    context.exportHandling()->setUnpackTimeout(std::numeric_limits<int>::max());
}

void TestUpdateScreens::prepareCase(ScreenContext& context)
{
    // Pulled first, so that every case starts with the stick out and inserts it at the moment it
    // chooses.
    m_stick->pull();
    // What an earlier case left: no stick files, no package, no updater's traces.
    QDir(sys(QStringLiteral("/media/usb"))).removeRecursively();
    // Recreated because the NoInstallFolder row deletes it, while most cases write kStickPackage
    // into it.
    QVERIFY(context.root().mkpath(QStringLiteral("/media/usb/install")));
    QVERIFY(context.exportHandling()->clearUpdateDirectory());
    // Both folders must exist for the trace removal, for writeFile of kResultFile and for the
    // tmpTree snapshots.
    for (const char* folder : {"/tmp", "/opt/Device/tmp"})
        QVERIFY(context.root().mkpath(QLatin1String(folder)));
    // A leftover updater-arguments file would break the "never started" checks, and a leftover
    // result file would make the next Yes meet an earlier outcome.
    for (const char* trace : {"updateResult.cfg", "updater-arguments", "updater-folder"})
        QFile::remove(sys(QStringLiteral("/opt/Device/tmp/") + QLatin1String(trace)));
    // The update screen is reached through the admin area as this role.
    context.gui().setCurrentRole(QStringLiteral("Administrator"));
    // A case may have taken the key away.
    if (!QFile::exists(publicKey()))
        QVERIFY(QFile::copy(m_builder->publicKeyPath(), publicKey()));
}

bool TestUpdateScreens::openUpdateSoftware()
{
    // Returns false at the first step that fails. Callers then print kit().problem() in their
    // QVERIFY2.
    if (!kit().open(QStringLiteral("adminarea"), QStringLiteral("AdminArea")))
        return false;
    QQuickItem* button = kit().find(QStringLiteral("updateSoftwareButton"));
    if (!button)
        return false;
    kit().tap(button);
    // Waits for both the chart state and the loaded screen, so the caller can look up the screen's
    // items straight away.
    return kit().waitForState(QStringLiteral("updatesoftware"))
           && kit().waitForScreen(QStringLiteral("UpdateSoftware"));
}

QString TestUpdateScreens::waitForOverlay(int number)
{
    NotificationViewModel* overlay = kit().controller().getNotificationViewModel();
    // The overlay counts as shown only when the id matches and one of the warning, attention or
    // success states is active. For example, waiting for kQuestion while the id reads kUpdateError
    // keeps polling until kWait runs out.
    const auto shown = [&] {
        return overlay->getId() == number
               && (kit().chart()->isActive("warning") || kit().chart()->isActive("attention")
                   || kit().chart()->isActive("success"));
    };
    if (!QTest::qWaitFor(shown, kWait))
        return QStringLiteral("no overlay %1: %2 shown, overlay %3")
            .arg(number)
            .arg(kit().scene().screenName())
            .arg(overlay->getId());
    // An empty string means success, so callers write QCOMPARE(waitForOverlay(n), QString()) and
    // see the problem text on failure.
    return kit().waitForScreen(QStringLiteral("Notification")) ? QString() : kit().problem();
}

KT7Test::HostTlsServer* TestUpdateScreens::hostOffering(const QByteArray& package, bool held)
{
    KT7Test::HostTlsServer* host = context().startHost();
    if (!host)
        return nullptr;
    // Answers the availability request with 100, the value of the "host offers update" row in
    // downloadButton_data.
    host->setReply(kAvailable, HostReply::commandResult(100));
    HostReply download = HostReply::updateFile(QStringLiteral("kt7_1.2.0.tar.bz2"), package);
    // A held download reply is kept back until releaseHeld, which lets downloadFromHost see the
    // transfer texts while the download is still open.
    download.held = held;
    host->setReply(kDownload, download);
    // Returns nullptr when the host did not start; every caller checks this with QVERIFY.
    return host;
}

void TestUpdateScreens::fromStickToQuestion()
{
    QVERIFY(m_builder->writePackage(sys(kStickPackage)));
    // Taken before the screen opens, so the final comparison covers everything the check unpacked.
    const auto before = tmpTree();
    QVERIFY2(openUpdateSoftware(), qPrintable(kit().problem()));
    for (const char* name : {"closeButton", "progress", "line1", "line2"})
        QVERIFY(KT7_FIND(kit(), name));
    // No host is started in this case, so the download link must not appear.
    QVERIFY(!kit().find("downloadButton"));
    QCOMPARE(lines(), QStringLiteral("INSERT|USB memory stick"));
    QVERIFY2(kit().screenshot("update-insert"), qPrintable(kit().problem()));

    // The status lines then move from RECOGNIZED to DATA TRANSFER. Each QTRY polls for up to
    // kWait.
    m_stick->insert();
    QTRY_COMPARE_WITH_TIMEOUT(lines(), QStringLiteral("RECOGNIZED|USB memory stick"), kWait);
    QVERIFY2(kit().screenshot("update-recognized"), qPrintable(kit().problem()));
    QTRY_COMPARE_WITH_TIMEOUT(lines(), QStringLiteral("DATA TRANSFER|IN PROGRESS ..."), kWait);
    QVERIFY2(kit().screenshot("update-data-transfer"), qPrintable(kit().problem()));

    QCOMPARE(waitForOverlay(kQuestion), QString());
    QVERIFY(KT7_FIND(kit(), "yesCancelPanel"));
    QCOMPARE(text("header"), QStringLiteral("Do you want to update to:"));
    QCOMPARE(text("information"), kAsked);
    QCOMPARE(text("yesButton"), QStringLiteral("Yes"));
    QCOMPARE(text("noButton"), QStringLiteral("No"));
    // While the question is shown, the close button is gone, leaving Yes and No as the only ways
    // out.
    QVERIFY(!kit().find("closeButton"));
    QVERIFY2(kit().screenshot("update-question"), qPrintable(kit().problem()));
    // By the time the question appears, the stick is no longer mounted.
    QVERIFY(!m_stick->mounted());
    // The question is logged under the same number the overlay carries.
    QCOMPARE(context().eventLog().last().number, kQuestion);

    KT7_TAP(kit(), "noButton");
    QVERIFY2(kit().waitForState("adminarea"), qPrintable(kit().problem()));
    QVERIFY2(kit().waitForScreen("AdminArea"), qPrintable(kit().problem()));
    // Declining leaves no overlay state active in the admin area.
    QVERIFY(kit().chart()->isActive("no_notification"));
    // Nothing was started, and the declined package, unpacked twice its size, is gone.
    QVERIFY(!context().root().exists("/opt/Device/tmp/updater-arguments"));
    QCOMPARE(tmpTree(), before);
}

void TestUpdateScreens::refusedPackageSaysWhy_data()
{
    QTest::addColumn<Refused>("refused");
    // What the information line says.
    QTest::addColumn<QString>("shown");
    // How the event log's row begins.
    QTest::addColumn<QString>("reason");
    // When true, the case runs under the pseudo language: the header check is skipped and the
    // information line must equal the marked form of "shown".
    QTest::addColumn<bool>("pseudoLanguage");
    // The package's script, for a package refused for it.
    QTest::addColumn<QByteArray>("script");

    // The reason columns are compared with startsWith, so the rest of each log row is free to
    // vary, such as the text after "(" here.
    QTest::newRow("no public key") << Refused::NoKey
                                   << QStringLiteral("The instrument has no update key. Call service.")
                                   << QStringLiteral("No update key on the instrument: public key unreadable (")
                                   << false << QByteArray();
    const QString notSigned = QStringLiteral("The update package is not signed or is incomplete. Copy it again.");
    QTest::newRow("no signature") << Refused::Unsigned << notSigned
                                  << QStringLiteral("Package not signed: no signature block") << false
                                  << QByteArray();
    // A signed package cut in half is reported with the same texts as the unsigned one.
    QTest::newRow("signed package cut off while copying")
        << Refused::CutOff << notSigned << QStringLiteral("Package not signed: no signature block") << false
        << QByteArray();
    QTest::newRow("signed with another key")
        << Refused::OtherKey << QStringLiteral("The update package is signed by another maker or was changed.")
        << QStringLiteral("Signature check failed: signature does not match") << false << QByteArray();
    QTest::newRow("no install folder") << Refused::NoInstallFolder
                                       << QStringLiteral("The USB stick has no folder \"install\".")
                                       << QStringLiteral("No update folder on the USB stick: ") << false
                                       << QByteArray();
    QTest::newRow("signed with another key, in another language")
        << Refused::OtherKey << QStringLiteral("The update package is signed by another maker or was changed.")
        << QStringLiteral("Signature check failed: signature does not match") << true << QByteArray();
    // Scripts the updater would refuse at load.
    const QString damaged = QStringLiteral("The update package is damaged or incomplete.");
    // The prefix is 15 bytes, so it is padded with 495 '1' bytes to give a first line of exactly
    // 510 bytes before the newline.
    const QByteArray version = "version;1.2.0;.";
    QTest::newRow("first line of 510 bytes")
        << Refused::ScriptRefusedByUpdater << damaged
        << QStringLiteral("Package damaged: update.cfg: line 1 is 510 bytes long") << false
        << QByteArray(version + QByteArray(510 - version.size(), '1') + "\ncopy;a;b\n");
    // The same construction with 19985 '1' bytes gives a first line of 20000 bytes.
    QTest::newRow("first line of 20000 bytes")
        << Refused::ScriptRefusedByUpdater << damaged
        << QStringLiteral("Package damaged: update.cfg: line 1 is 20000 bytes long") << false
        << QByteArray(version + QByteArray(20000 - version.size(), '1') + "\ncopy;a;b\n");
    QTest::newRow("CR line ends") << Refused::ScriptRefusedByUpdater << damaged
                                  << QStringLiteral("Package damaged: update.cfg: line 1 holds a CR without LF")
                                  << false << QByteArray("version;1.2.0;.16678\rcopy;a;b\r");
    // The length 31 is passed explicitly because the embedded NUL would otherwise end the literal.
    // It counts the 20 bytes "version;1.2.0;.16678", the NUL, the newline, "copy;a;b" and the
    // final newline.
    QTest::newRow("NUL in the first line")
        << Refused::ScriptRefusedByUpdater << damaged
        << QStringLiteral("Package damaged: update.cfg: line 1 holds a NUL byte") << false
        << QByteArray("version;1.2.0;.16678\0\ncopy;a;b\n", 31);
}

// A refused package says why in a sentence for the operator; the event
// log's row keeps the details for service.
void TestUpdateScreens::refusedPackageSaysWhy()
{
    QFETCH(Refused, refused);
    QFETCH(QString, shown);
    QFETCH(QString, reason);
    QFETCH(bool, pseudoLanguage);
    QFETCH(QByteArray, script);

    UpdatePackageContents contents;
    // An empty script column keeps the builder's default script.
    if (!script.isEmpty())
        contents.script = script;
    // The unsigned outer archive. The branches below either write it as it is or sign it first.
    const QByteArray outer = m_builder->outerArchive(contents);
    // Counts every kQuestion row in the event log.
    const auto questions = [this] {
        int count = 0;
        for (const auto& row : context().eventLog())
            count += row.number == kQuestion ? 1 : 0;
        return count;
    };
    // Counted before the stick goes in, so rows from earlier cases in the same log cancel out.
    const int questionsBefore = questions();
    switch (refused) {
    case Refused::NoKey:
        // A correct package, but the instrument's key is removed. prepareCase copies the key back
        // for the next case.
        QVERIFY(m_builder->writePackage(sys(kStickPackage)));
        QVERIFY(QFile::remove(publicKey()));
        break;
    case Refused::Unsigned:
        QVERIFY(KT7Test::writeBytes(sys(kStickPackage), outer));
        break;
    case Refused::CutOff: {
        // A copy that stopped half-way.
        const QByteArray whole = m_builder->sign(outer);
        // Keeps the first half of the signed bytes: a 10000-byte package would be written as its
        // first 5000 bytes.
        QVERIFY(KT7Test::writeBytes(sys(kStickPackage), whole.left(whole.size() / 2)));
        break;
    }
    case Refused::OtherKey:
        QVERIFY(KT7Test::writeBytes(sys(kStickPackage),
                                    m_builder->sign(outer, KT7Test::UpdatePackageBuilder::Key::Other)));
        break;
    case Refused::NoInstallFolder:
        // The install folder is removed and the package is placed at the stick's root.
        QVERIFY(QDir(sys(QStringLiteral("/media/usb/install"))).removeRecursively());
        QVERIFY(m_builder->writePackage(sys(QStringLiteral("/media/usb/kt7_1.2.0.tar.bz2"))));
        break;
    case Refused::ScriptRefusedByUpdater:
        // Correctly signed, so only the script in the ScriptRefusedByUpdater rows can cause the
        // refusal.
        QVERIFY(KT7Test::writeBytes(sys(kStickPackage), m_builder->sign(outer)));
        break;
    }
    // Created only for pseudo rows. It lives until the end of the case.
    std::unique_ptr<KT7Test::PseudoLanguage> pseudo;
    if (pseudoLanguage) {
        pseudo = std::make_unique<KT7Test::PseudoLanguage>();
        QVERIFY(pseudo->isLoaded());
    }
    QVERIFY2(openUpdateSoftware(), qPrintable(kit().problem()));
    m_stick->insert();

    QCOMPARE(waitForOverlay(kUpdateError), QString());
    QVERIFY(KT7_FIND(kit(), "attentionPanel"));
    if (!pseudoLanguage)
        QCOMPARE(text("header"), QStringLiteral("Update error."));
    // PseudoTranslator::mark turns the English sentence into the form the pseudo language
    // displays.
    QCOMPARE(text("information"), pseudoLanguage ? PseudoTranslator::mark(shown) : shown);
    // The whole sentence fits the panel.
    QVERIFY(!KT7_FIND(kit(), "information")->property("truncated").toBool());
    // The screenshot name is taken from the data tag with spaces turned to hyphens, for example
    // "update-refused-no-public-key".
    QVERIFY2(kit().screenshot("update-refused-" + QString(QTest::currentDataTag()).replace(' ', '-')),
             qPrintable(kit().problem()));
    QCOMPARE(context().eventLog().last().number, kUpdateError);
    const QString logged = context().eventLog().last().info;
    // The whole logged row is printed when it does not start as expected.
    QVERIFY2(logged.startsWith(reason), qPrintable(logged));
    // Never asked, so never started.
    QCOMPARE(questions(), questionsBefore);
    QVERIFY(!context().root().exists("/opt/Device/tmp/updater-arguments"));
    QVERIFY(!m_stick->mounted());
    // No unpacked install folder is left under /tmp.
    QVERIFY(!context().root().exists("/tmp/install"));
    // Closes the attention overlay, which must lead back to the admin area.
    KT7_TAP(kit(), "closeButton");
    QVERIFY2(kit().waitForState("adminarea"), qPrintable(kit().problem()));
}

void TestUpdateScreens::closeButtonGoesBack()
{
    // The plainest path: no stick and no package, only the way back.
    QVERIFY2(openUpdateSoftware(), qPrintable(kit().problem()));
    KT7_TAP(kit(), "closeButton");
    QVERIFY2(kit().waitForState("adminarea"), qPrintable(kit().problem()));
    QVERIFY2(kit().waitForScreen("AdminArea"), qPrintable(kit().problem()));
}

// However long the check of a large package would take, the screen is left at
// once: the check's tool is ended, not waited for, and nothing of the package
// stays.
void TestUpdateScreens::closeButtonDuringTheCheck()
{
    QVERIFY(m_builder->writePackage(sys(kStickPackage)));
    const QString tar = QStringLiteral("tar");
    // The check's unpacking waits until let go.
    KT7Test::FakeTools gate({tar});
    QVERIFY(gate.isValid());
    gate.hold(tar);
    const auto before = tmpTree();
    QVERIFY2(openUpdateSoftware(), qPrintable(kit().problem()));
    m_stick->insert();
    // Exactly one tar call shows that the check is under way and blocked.
    QTRY_COMPARE_WITH_TIMEOUT(gate.calls(tar).size(), 1, kWait);
    // The blocked tar's process id. value(0) gives 0 if no id was recorded, and the next line
    // would then fail.
    const qint64 tool = gate.processIds(tar).value(0);
    QVERIFY(KT7Test::childProcesses().contains(tool));
    // The screen still shows the transfer while the tool is blocked.
    QCOMPARE(lines(), QStringLiteral("DATA TRANSFER|IN PROGRESS ..."));

    KT7_TAP(kit(), "closeButton");
    QVERIFY2(kit().waitForState("adminarea"), qPrintable(kit().problem()));
    QVERIFY2(kit().waitForScreen("AdminArea"), qPrintable(kit().problem()));
    // Left while the tool still held.
    QCOMPARE(gate.callsPastHold(tar), 0);
    // The tool is no longer a child process: it was ended.
    QVERIFY(!KT7Test::childProcesses().contains(tool));
    QCOMPARE(tmpTree(), before);
    QVERIFY(!m_stick->mounted());
    QVERIFY(kit().chart()->isActive("no_notification"));
}

void TestUpdateScreens::downloadButton_data()
{
    // The result code the host returns for kAvailable. 0 starts no host at all.
    QTest::addColumn<int>("hostAnswer");
    QTest::addColumn<bool>("shown");
    // 0: no host at all, the link off.
    QTest::newRow("no host") << 0 << false;
    QTest::newRow("host without update") << 306 << false;
    QTest::newRow("host offers update") << 100 << true;
}

void TestUpdateScreens::downloadButton()
{
    QFETCH(int, hostAnswer);
    QFETCH(bool, shown);
    KT7Test::HostTlsServer* host = nullptr;
    if (hostAnswer) {
        host = context().startHost();
        QVERIFY(host);
        host->setReply(kAvailable, HostReply::commandResult(hostAnswer));
    }
    // answered records when the connect server ends an availability request. ticks records the
    // view model's status updates.
    QSignalSpy answered(context().testConnectServer(), &KT7Connectivity::ConnectHandling::endIsIswUpdateAvailable);
    QSignalSpy ticks(kit().controller().getUpdateSoftwareViewModel(), &UpdateSoftwareViewModel::testStatusUpdated);
    QVERIFY2(openUpdateSoftware(), qPrintable(kit().problem()));
    // With a host, the case waits for the answer; without one, there is nothing to answer, so it
    // waits for a first tick instead.
    if (host)
        QTRY_VERIFY_WITH_TIMEOUT(!answered.isEmpty(), kWait);
    else
        QVERIFY(ticks.wait(kWait));
    // A tick after the answer, the screen drawn anew.
    const int ticked = ticks.count();
    // The count is taken first and a later tick is awaited, so the button check sees the screen
    // drawn after the answer.
    QTRY_VERIFY_WITH_TIMEOUT(ticks.count() > ticked, kWait);
    QCOMPARE(kit().find("downloadButton") != nullptr, shown);
    // The link's own status loop may ask as well; without a host nobody asks.
    QCOMPARE(answered.isEmpty(), !host);
    // In every row the stick prompt stays, whatever the host said.
    QCOMPARE(lines(), QStringLiteral("INSERT|USB memory stick"));
    QVERIFY2(kit().screenshot("update-download-" + QString(QTest::currentDataTag()).replace(' ', '-')),
             qPrintable(kit().problem()));
}

void TestUpdateScreens::downloadFromHost()
{
    // A signed package with the builder's default contents.
    const QByteArray package = m_builder->sign(m_builder->outerArchive());
    QVERIFY(!package.isEmpty());
    const auto before = tmpTree();
    // The package comes once the transfer has been seen.
    KT7Test::HostTlsServer* host = hostOffering(package, true);
    QVERIFY(host);
    QVERIFY2(openUpdateSoftware(), qPrintable(kit().problem()));
    // The button appears only once the host has answered that an update exists.
    QTRY_VERIFY_WITH_TIMEOUT(kit().find("downloadButton"), kWait);
    KT7_TAP(kit(), "downloadButton");
    // The button disappears after the tap, within the state wait bound.
    QTRY_VERIFY_WITH_TIMEOUT(!kit().find("downloadButton"), KT7Test::kStateWaitMs);
    const QString transfer = QStringLiteral("DATA TRANSFER|IN PROGRESS ...");
    // On failure, the message gives the lines, the screen and the active chart states.
    QVERIFY2(QTest::qWaitFor([&] { return lines() == transfer; }, kWait),
             qPrintable(QStringLiteral("%1 on %2 (%3)")
                            .arg(lines(), kit().scene().screenName(), kit().chart()->activeStateNames().join(' '))));
    QVERIFY2(kit().screenshot("update-download-transfer"), qPrintable(kit().problem()));
    QTRY_COMPARE_WITH_TIMEOUT(host->requests(kDownload).size(), 1, kWait);
    // releaseHeld returns how many held replies it let go; here that is the single download.
    QCOMPARE(host->releaseHeld(), 1);

    QCOMPARE(waitForOverlay(kQuestion), QString());
    QCOMPARE(text("header"), QStringLiteral("Do you want to update to:"));
    QCOMPARE(text("information"), kAsked);
    QVERIFY2(kit().screenshot("update-download-question"), qPrintable(kit().problem()));
    // Still one request: the download was not asked for a second time.
    QCOMPARE(host->requests(kDownload).size(), 1);
    // The stick was never looked at once the download was asked for.
    QCOMPARE(context().tools().calls(QStringLiteral("mount")), QList<QStringList>());
    KT7_TAP(kit(), "noButton");
    QVERIFY2(kit().waitForState("adminarea"), qPrintable(kit().problem()));
    // Declining the downloaded package leaves /tmp as it was.
    QCOMPARE(tmpTree(), before);
}

void TestUpdateScreens::answerYes_data()
{
    // Whether the package carries an updater.
    QTest::addColumn<bool>("withUpdater");
    // What an earlier update left at the result path: nothing, "outcome" or "folder".
    QTest::addColumn<QString>("earlier");
    QTest::addColumn<QString>("information");
    QTest::addColumn<QString>("screenshot");
    // An empty "information" column means the updater is expected to start with no overlay.
    QTest::newRow("updater in the package") << true << QString() << QString() << "update-yes-started";
    QTest::newRow("no updater") << false << QString() << "The update could not be started." << "update-yes-refused";
    // A start that recovered an update cut short ended before it read the result.
    QTest::newRow("an earlier outcome not yet reported")
        << true << "outcome" << "An earlier update failed and was undone. Start this update again."
        << "update-yes-earlier-outcome";
    QTest::newRow("a folder at the result path")
        << true << "folder" << "An earlier update ended. Start this update again." << "update-yes-result-folder";
}

void TestUpdateScreens::answerYes()
{
    QFETCH(bool, withUpdater);
    QFETCH(QString, earlier);
    QFETCH(QString, information);
    QFETCH(QString, screenshot);
    UpdatePackageContents contents;
    contents.withUpdater = withUpdater;
    QVERIFY(m_builder->writePackage(sys(kStickPackage), contents));
    QVERIFY2(openUpdateSoftware(), qPrintable(kit().problem()));
    m_stick->insert();
    QCOMPARE(waitForOverlay(kQuestion), QString());
    // A result as an earlier update would leave it: a first row, then 0, which
    // longNameShownToItsEnd_data reads as a failed update.
    const QByteArray failed("version;KT7;5.0\n0\n");
    // Planted after the question is shown and before Yes, so the result is already there when the
    // answer is handled.
    if (earlier == QLatin1String("outcome"))
        QVERIFY(context().root().writeFile(kResultFile, failed));
    else if (earlier == QLatin1String("folder"))
        QVERIFY(context().root().writeFile(kResultFile + QStringLiteral("/inside"), failed));
    KT7_TAP(kit(), "yesButton");

    if (information.isEmpty()) {
        // The updater it carries was started; it ends the program, not the screen.
        QTRY_VERIFY_WITH_TIMEOUT(context().root().exists(kResultFile), kWait);
        const QStringList arguments =
            QString::fromUtf8(context().root().readFile("/opt/Device/tmp/updater-arguments")).split('\n');
        // The first three arguments are the language, the result path inside the sysroot and
        // "-qws".
        QCOMPARE(arguments.mid(0, 3), (QStringList{"English", sys(kResultFile), "-qws"}));
        QVERIFY2(kit().waitForScreen("UpdateSoftware"), qPrintable(kit().problem()));
        QVERIFY(kit().chart()->isActive("updatesoftware"));
        QVERIFY(kit().chart()->isActive("no_notification"));
        QVERIFY2(kit().screenshot(screenshot), qPrintable(kit().problem()));
        // The question is still the last row of the log, so the start added no row after it.
        QCOMPARE(context().eventLog().last().number, kQuestion);
        return;
    }
    QCOMPARE(waitForOverlay(kUpdateError), QString());
    QVERIFY(KT7_FIND(kit(), "attentionPanel"));
    QCOMPARE(text("header"), QStringLiteral("Update error."));
    QCOMPARE(text("information"), information);
    QVERIFY2(kit().screenshot(screenshot), qPrintable(kit().problem()));
    QCOMPARE(context().eventLog().last().number, kUpdateError);
    // A refused start leaves no updater arguments behind.
    QVERIFY(!context().root().exists("/opt/Device/tmp/updater-arguments"));
    // Reported, the outcome is gone: the next start of an update runs.
    QVERIFY(!context().root().exists(kResultFile));
    KT7_TAP(kit(), "closeButton");
    QVERIFY2(kit().waitForState("adminarea"), qPrintable(kit().problem()));
    QVERIFY2(kit().waitForScreen("AdminArea"), qPrintable(kit().problem()));
}

void TestUpdateScreens::longNameShownToItsEnd_data()
{
    // 0: the question; else the result an earlier update left (1 performed, 0 failed).
    QTest::addColumn<int>("earlierResult");
    // 60 characters: without a blank, with or without hyphens to break at;
    // words; markup, which reads as written.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("number");
    // Where the overlay names the package; empty where it does not.
    QTest::addColumn<QString>("namedIn");
    // Each name is 60 characters, which longNameShownToItsEnd checks before using it.
    const QString underscores = QStringLiteral("KT7_Reader_Firmware_Package_For_The_Central_Laboratory_SiteB");
    const QString hyphens = QStringLiteral("KT7-READER-FIRMWARE-PACKAGE-FOR-THE-CENTRAL-LABORATORY-SITEB");
    const QString words = QStringLiteral("KT7 Reader Firmware Package For The Central Lab Site North B");
    const QString lineBreak = QStringLiteral("KT7<br/>Reader_Firmware_Package_For_The_Central_Laboratory_B");
    const QString hidden = QStringLiteral("<font color=\"#00000000\">KT7 Reader Firmware Package B</font>");
    QTest::newRow("question, underscores") << 0 << underscores << kQuestion << "information";
    QTest::newRow("question, hyphens") << 0 << hyphens << kQuestion << "information";
    QTest::newRow("question, words") << 0 << words << kQuestion << "information";
    QTest::newRow("question, a line break tag") << 0 << lineBreak << kQuestion << "information";
    QTest::newRow("question, a transparent font tag") << 0 << hidden << kQuestion << "information";
    QTest::newRow("performed, underscores") << 1 << underscores << kUpdatePerformed << "header";
    QTest::newRow("performed, hyphens") << 1 << hyphens << kUpdatePerformed << "header";
    QTest::newRow("performed, words") << 1 << words << kUpdatePerformed << "header";
    QTest::newRow("performed, a line break tag") << 1 << lineBreak << kUpdatePerformed << "header";
    QTest::newRow("performed, a transparent font tag") << 1 << hidden << kUpdatePerformed << "header";
    // The failed row has no namedIn, so only the layout checks apply to the error notice.
    QTest::newRow("failed, underscores") << 0 << underscores << kUpdateError << QString();
}

// However long a package's name, the question and the earlier outcome's
// notice show it inside their panel and keep its end, which tells two
// packages apart, in sight.
void TestUpdateScreens::longNameShownToItsEnd()
{
    QFETCH(int, earlierResult);
    QFETCH(QString, name);
    QFETCH(int, number);
    QFETCH(QString, namedIn);
    QCOMPARE(name.size(), 60);
    const QString version = QStringLiteral("1.2.0.16678-nightly");
    // "version;<name>;<version>". The same row heads the planted result file, so the outcome
    // refers to this package.
    const QByteArray firstRow = "version;" + name.toUtf8() + ';' + version.toUtf8();
    UpdatePackageContents contents;
    contents.script = firstRow + "\ncopy;a;b\n";
    QVERIFY(m_builder->writePackage(sys(kStickPackage), contents));
    QVERIFY2(openUpdateSoftware(), qPrintable(kit().problem()));
    m_stick->insert();
    QCOMPARE(waitForOverlay(kQuestion), QString());
    if (number != kQuestion) {
        // For rows other than the question, an earlier result is planted and Yes is tapped, which
        // must raise the overlay numbered in the row, such as kUpdatePerformed for an
        // earlierResult of 1.
        QVERIFY(context().root().writeFile(kResultFile, firstRow + '\n' + QByteArray::number(earlierResult) + '\n'));
        KT7_TAP(kit(), "yesButton");
        QCOMPARE(waitForOverlay(number), QString());
    }
    // The tag "question, a line break tag" becomes "update-long-name-question-a-line-break-tag".
    QVERIFY2(kit().screenshot("update-long-name-" + QString(QTest::currentDataTag()).replace(", ", "-").replace(' ', '-')),
             qPrintable(kit().problem()));
    // An empty cutText means no text on the screen is cut off.
    QCOMPARE(kit().cutText(), QString());
    // The texts grow downwards, clear of the number at the foot.
    QQuickItem* foot = kit().find("number");
    QVERIFY2(foot, qPrintable(kit().problem()));
    for (const char* grownName : {"header", "information"}) {
        QQuickItem* grown = kit().find(grownName);
        QVERIFY2(grown, qPrintable(kit().problem()));
        // Compares the drawn rectangles, and names the item that overlaps the number.
        QVERIFY2(!KT7Test::ScreenKit::drawnRect(grown).intersects(KT7Test::ScreenKit::drawnRect(foot)), grownName);
    }
    // A name's markup is drawn as the characters it is.
    for (const char* namingName : {"header", "description", "information"}) {
        QQuickItem* naming = kit().find(namingName);
        QVERIFY2(naming, qPrintable(kit().problem()));
        // All three items must use Qt::PlainText, so any tags in a name are shown as characters.
        QVERIFY2(naming->property("textFormat").toInt() == int(Qt::PlainText), namingName);
    }
    if (!namedIn.isEmpty()) {
        const QString shown = text(namedIn);
        // Its start, and its end with the version.
        QVERIFY2(shown.contains(name.left(3)) && shown.contains(name.right(5) + version), qPrintable(shown));
        // In markup rows, the five characters from the first '<', such as "<br/>" or "<font", must
        // appear literally.
        QVERIFY2(!name.contains(QLatin1Char('<')) || shown.contains(name.mid(name.indexOf(QLatin1Char('<')), 5)),
                 qPrintable(shown));
    }
    // The question is left with No, and the outcome notices with Close.
    KT7_TAP(kit(), number == kQuestion ? "noButton" : "closeButton");
    QVERIFY2(kit().waitForState("adminarea"), qPrintable(kit().problem()));
}

// However long a word, the notice finds how much of it to keep in a few
// layouts: each change of the text it shows is one.
void TestUpdateScreens::longWordFittedInAFewLayouts()
{
    QVERIFY(m_builder->writePackage(sys(kStickPackage)));
    QVERIFY2(openUpdateSoftware(), qPrintable(kit().problem()));
    m_stick->insert();
    QCOMPARE(waitForOverlay(kQuestion), QString());
    QQuickItem* information = KT7_FIND(kit(), "information");
    QVERIFY(information);
    // Each emission of textChanged on the information item counts as one layout tried.
    QSignalSpy layouts(information, SIGNAL(textChanged(QString)));
    const QString word = QStringLiteral("KT7") + QString(4989, QLatin1Char('x')) + QStringLiteral("1.2.0.16?");
    QCOMPARE(word.size(), 5001);
    // Set directly on the view model, so the package's own text is replaced while the question is
    // shown.
    kit().controller().getNotificationViewModel()->setInformation(word);
    // The whole text, one for each halving of the length it keeps, the kept one.
    const int bound = 2 + int(std::ceil(std::log2(word.size())));
    QVERIFY2(layouts.count() <= bound, qPrintable(QStringLiteral("%1 layouts").arg(layouts.count())));
    const QString shown = text("information");
    // The start and the end of the word must survive the fitting.
    QVERIFY2(shown.startsWith(QLatin1String("KT7")) && shown.endsWith(QLatin1String("1.2.0.16?")), qPrintable(shown));
    QCOMPARE(kit().cutText(), QString());
    QVERIFY2(kit().screenshot("update-question-long-word"), qPrintable(kit().problem()));
    KT7_TAP(kit(), "noButton");
    QVERIFY2(kit().waitForState("adminarea"), qPrintable(kit().problem()));
}

void TestUpdateScreens::textsAreTranslated()
{
    QVERIFY(m_builder->writePackage(sys(kStickPackage)));
    // Kept for the whole case, so every text from the prompt to the question is shown in the
    // pseudo language.
    KT7Test::PseudoLanguage pseudo;
    QVERIFY(pseudo.isLoaded());
    QVERIFY2(openUpdateSoftware(), qPrintable(kit().problem()));
    // Lists which of the given source texts still appear unmarked; an empty list means all of them
    // are translated.
    QCOMPARE(KT7Test::untranslated(kit(), {"INSERT", "USB memory stick"}), QStringList());
    QVERIFY2(kit().screenshot("update-pseudo-insert"), qPrintable(kit().problem()));
    m_stick->insert();
    // Waits for the marked form of the text, since the plain form would never appear under the
    // pseudo language.
    QTRY_COMPARE_WITH_TIMEOUT(text("line1"), PseudoTranslator::mark("RECOGNIZED"), kWait);
    QCOMPARE(KT7Test::untranslated(kit(), {"RECOGNIZED", "USB memory stick"}), QStringList());
    QTRY_COMPARE_WITH_TIMEOUT(text("line1"), PseudoTranslator::mark("DATA TRANSFER"), kWait);
    QCOMPARE(KT7Test::untranslated(kit(), {"DATA TRANSFER", "IN PROGRESS ..."}), QStringList());
    QVERIFY2(kit().screenshot("update-pseudo-transfer"), qPrintable(kit().problem()));
    QCOMPARE(waitForOverlay(kQuestion), QString());
    QCOMPARE(KT7Test::untranslated(kit(), {"Yes", "No"}), QStringList());
    QVERIFY2(kit().screenshot("update-pseudo-question"), qPrintable(kit().problem()));
    KT7_TAP(kit(), "noButton");
    QVERIFY2(kit().waitForState("adminarea"), qPrintable(kit().problem()));
}

// Supplies main for the test class, and moc output for its slots is included below.
KT7_SHELL_TEST_MAIN(TestUpdateScreens)
#include "tst_updatescreens.moc"
