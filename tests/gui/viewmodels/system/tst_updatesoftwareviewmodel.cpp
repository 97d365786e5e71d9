/*
 * Tests the update-software screen's view model against a sysroot, a USB stick, command-line tools
 * and a TLS host, all faked by the test support code. prepare builds the signed and damaged
 * package variants once. init resets the stick, the key and the temp folders, then makes a fresh
 * model with spies on showNotification and back. Cases drive the model by invoking
 * updateTestStatus directly, as its poll would, and then read the notification's arguments, the
 * event log's last row, the tool calls and the files left behind. On the stick path the order is
 * fixed: the first tick sees the stick, the second starts the transfer, the third mounts and the
 * fourth starts a worker whose result arrives later.
 */
#include <QDirIterator>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <memory>

#include <sys/stat.h>

#include "common/guisettings.h"
#include "common/kt7settings.h"
#include "common/settings_system.h"
#include "gui/viewmodels/system/updatepreparation.h"
#include "gui/viewmodels/system/updatesoftwareviewmodel.h"
#include "gui/viewmodels/system/usbstickpoll.h"
#include "network/connecthandling.h"
#include "servicecollection/exporthandling.h"
#include "servicecollection/servicecollection.h"
#include "tests/support/faketools.h"
#include "tests/support/hosttls/hosttlsserver.h"
#include "tests/support/logcapture.h"
#include "tests/support/screencontext/screencontexttest.h"
#include "tests/support/statewait.h"
#include "tests/support/testsysroot.h"
#include "tests/support/updatepackage/updatepackagebuilder.h"
#include "tests/support/usbstickfake.h"
#include "tests/support/spyarguments.h"

using KT7Test::HostReply;
using KT7Test::ScreenContext;
using KT7Test::UpdatePackageBuilder;
using KT7Test::UpdatePackageContents;
using KT7Test::UsbStickFake;

namespace {

// Request paths the fake host answers; startHost sets the availability reply on the first and the
// download reply on the second.
const QString kAvailable = QStringLiteral("/Kt7/IsUpdateFileAvailable");
const QString kDownload = QStringLiteral("/Kt7/GetUpdateFile");
// Put under install/ on the stick, and named by the host's download reply in most host cases.
const QString kPackageName = QStringLiteral("kt7_1.2.0.tar.bz2");
// The first row of the package's script: "version;1.2.0;.16678".
const QString kQuestion = QStringLiteral("1.2.0.16678?");
// Sysroot path that answeredYes seeds with an earlier outcome and expects as the second line of
// the updater's arguments.
const QString kResultFile = QStringLiteral("/opt/Device/tmp/updateResult.cfg");
// Where an accepted package is unpacked: it must hold update.cfg and Updater after a question, and
// must be gone after any refusal.
const QString kInstall = QStringLiteral("/tmp/install");
// Bound for a loaded machine, not a timing.
const int kWait = KT7Test::kStateWaitMs;
// A held tar never finishes before it: only the limit ends it.
const int kShortUnpackLimitMs = 200;

// One value per fromStick row; only the packaged variants have an entry in m_packages, and the
// rest take the good package and change the instrument or the stick instead.
enum class Stick { Good, Unsigned, CutOff, OtherKey, ByteChanged, WrongChecksum, DamagedInner, NoVersionLine, TooLarge,
                   NoInstallFolder, TwoPackages, TwoSticks, MountFails, NoKey, UnpackPastLimit, UnpackFails };
// Where the stick or its package goes wrong in refusedWithReason: before the copy, during it, or
// in what the stick holds.
enum class Refusal { NoPackage, NoPackageFile, GoneBeforeCopy, GoneDuringCopy, PulledBeforeCopy, PulledDuringCopy };
// How the download reply differs in fromHost; Gone instead stops the host after it has offered the
// update.
enum class Host { Good, OtherKey, Refused, HttpError, Gone, PathInName };
// What an earlier update left when the operator answers yes.
enum class Earlier { Nothing, RecordKept, CutShort, OutcomeNotRead, Folder, Pipe, TooLong, Unremovable };

} // namespace

// QTest::addColumn and QFETCH can carry these enums only once they are declared as metatypes.
Q_DECLARE_METATYPE(Stick)
Q_DECLARE_METATYPE(Host)
Q_DECLARE_METATYPE(Refusal)
Q_DECLARE_METATYPE(Earlier)

class TestUpdateSoftwareViewModel : public KT7Test::ScreenContextTest
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void fromStick_data();
    void fromStick();
    void refusedWithReason_data();
    void refusedWithReason();
    void progress();
    void answeredNo_data();
    void answeredNo();
    void hostOffersUntilAStickIsFound();
    void hostWithoutUpdate();
    void fromHost_data();
    void fromHost();
    void hostAnswerAfterTheStick();
    void hostAnswerAfterTheDownloadWasAsked();
    void leavingBeforeTheDownload();
    void leavingWhileMounted();
    void leavingDuringTheCopy();
    void answeredYes_data();
    void answeredYes();

protected:
    // Fills m_builder, m_stick and m_packages, which init and every case use without checking
    // them.
    void prepare(ScreenContext& context) override;

private:
    // Invokes the slot by name through the meta-object, so each call is exactly one poll step;
    // QVERIFY fails the case if no such slot is found.
    void tick() { QVERIFY(QMetaObject::invokeMethod(m_model.get(), "updateTestStatus")); }
    // Starts the screen; fromStick checks that the poll runs straight after this.
    void enter() { m_model->init(&context()); }
    // Ticks as the poll would until the screen shows something; false when nothing came.
    bool tickUntilShown(int ticks = 6);
    // Dereferences the child poll unchecked, so the model must own one.
    bool polling() const { return m_model->findChild<UsbStickPoll*>()->isActive(); }
    // May return null when the model owns no preparation; leavingDuringTheCopy verifies it,
    // tickUntilShown does not.
    UpdatePreparation* preparation() const { return m_model->findChild<UpdatePreparation*>(); }
    // Argument 1 of the last notification, or 0 when nothing was shown.
    int shownNumber() const { return m_shown->isEmpty() ? 0 : m_shown->last().at(1).toInt(); }
    // Number of the event log's last row, or 0 when the log is empty.
    int loggedNumber() { return context().eventLog().isEmpty() ? 0 : context().eventLog().last().number; }
    // The path is relative to the stick's mount folder; missing parent folders are made first.
    bool putOnStick(const QString& path, const QByteArray& bytes);
    // Where the instrument reads its update key; prepare and init copy the builder's public key
    // there.
    QString publicKey() { return context().collection().settings()->settingsSystem()->updatePublicKeyPath(); }
    // The host on 127.0.0.1 offering an update (or not) and sending the reply for the download.
    KT7Test::HostTlsServer* startHost(const HostReply& available, const HostReply& file = HostReply());
    KT7Connectivity::ConnectHandling& link() { return *context().testConnectServer(); }
    // Relative names of everything under the sysroot's /tmp; an empty list means a case left
    // nothing behind.
    QStringList tmpFiles() { return KT7Test::folderTree(context().root().path(QStringLiteral("/tmp"))).keys(); }

    // Signs packages with its own keys; prepare verifies it before use.
    std::unique_ptr<UpdatePackageBuilder> m_builder;
    std::unique_ptr<UsbStickFake> m_stick;
    // Packages keyed by Stick, built once in prepare and shared by all cases.
    QMap<Stick, QByteArray> m_packages;
    // A signed, otherwise good package with no updater inside, used by the "no updater" row.
    QByteArray m_withoutUpdater;
    std::unique_ptr<UpdateSoftwareViewModel> m_model;
    // Recreated for each case in init, because each watches that case's model.
    std::unique_ptr<QSignalSpy> m_shown;
    std::unique_ptr<QSignalSpy> m_back;
};

// Runs before any case; m_builder must be valid, since every package below is derived from it.
void TestUpdateSoftwareViewModel::prepare(ScreenContext& context)
{
    m_builder = std::make_unique<UpdatePackageBuilder>();
    QVERIFY(m_builder->isValid());
    const QString key = context.collection().settings()->settingsSystem()->updatePublicKeyPath();
    // QFile::copy does not create the target's folder, so the key's folder is made first.
    QVERIFY(QDir().mkpath(QFileInfo(key).path()));
    QVERIFY(QFile::copy(m_builder->publicKeyPath(), key));
    for (const char* folder : {"/tmp", "/opt/Device/tmp"})
        QVERIFY(context.root().mkpath(QLatin1String(folder)));
    // The stick works through the context's tools and sysroot, so its mount and blkid calls are
    // counted there.
    m_stick = std::make_unique<UsbStickFake>(context.tools(), context.root());

    const QByteArray outer = m_builder->outerArchive();
    QVERIFY(!outer.isEmpty());
    m_packages[Stick::Good] = m_builder->sign(outer);
    m_packages[Stick::Unsigned] = outer;
    // A copy that stopped half-way.
    m_packages[Stick::CutOff] = m_packages[Stick::Good].left(m_packages[Stick::Good].size() / 2);
    m_packages[Stick::OtherKey] = m_builder->sign(outer, UpdatePackageBuilder::Key::Other);
    QByteArray changed = m_packages[Stick::Good];
    // Flips the lowest bit of the byte at half the unsigned size, e.g. byte 500 of a 1000-byte
    // archive, so the signature check reports a mismatch.
    changed[outer.size() / 2] = char(changed.at(outer.size() / 2) ^ 0x01);
    m_packages[Stick::ByteChanged] = changed;
    UpdatePackageContents wrongChecksum;
    wrongChecksum.wrongChecksum = true;
    m_packages[Stick::WrongChecksum] = m_builder->sign(m_builder->outerArchive(wrongChecksum));
    UpdatePackageContents damagedInner;
    damagedInner.damagedInner = true;
    m_packages[Stick::DamagedInner] = m_builder->sign(m_builder->outerArchive(damagedInner));
    UpdatePackageContents noVersionLine;
    // The first row starts with "Version" where the good script's row starts with "version", so
    // reading the version line fails.
    noVersionLine.script = "Version;1.2.0;.16678\n";
    m_packages[Stick::NoVersionLine] = m_builder->sign(m_builder->outerArchive(noVersionLine));
    UpdatePackageContents withoutUpdater;
    withoutUpdater.withUpdater = false;
    m_withoutUpdater = m_builder->sign(m_builder->outerArchive(withoutUpdater));
    // A failed build shows up here rather than as a misleading failure in some later case.
    for (const QByteArray& package : m_packages)
        QVERIFY(!package.isEmpty());
    QVERIFY(!m_withoutUpdater.isEmpty());
}

void TestUpdateSoftwareViewModel::init()
{
    // The base class's init runs first, so context() is ready for the steps below.
    ScreenContextTest::init();
    // A case may have taken the key away.
    if (!QFile::exists(publicKey()))
        QVERIFY(QFile::copy(m_builder->publicKeyPath(), publicKey()));
    // Leaves the stick out and mountable again, whatever the last case did to it.
    m_stick->pull();
    m_stick->failMount(false);
    // removeRecursively also returns true when the folder is already gone.
    QVERIFY(QDir(m_stick->folder()).removeRecursively());
    // The update directory is cleared before /tmp is compared, so leftovers of a failed case fail
    // here and not in the next case's own checks.
    QVERIFY(context().exportHandling()->clearUpdateDirectory());
    QCOMPARE(tmpFiles(), QStringList());
    // Earlier records and results from answeredYes must not reach the next case's "yes".
    QVERIFY(QDir(context().root().path(QStringLiteral("/opt/Device/tmp"))).removeRecursively());
    QVERIFY(context().root().mkpath(QStringLiteral("/opt/Device/tmp")));
    // Call counts such as mount and blkid are compared per case.
    context().tools().clearCalls();
    m_model = std::make_unique<UpdateSoftwareViewModel>();
    // The spies are attached before enter, so every notification and back of the case is counted.
    m_shown = std::make_unique<QSignalSpy>(m_model.get(), &UpdateSoftwareViewModel::showNotification);
    m_back = std::make_unique<QSignalSpy>(m_model.get(), &UpdateSoftwareViewModel::back);
}

void TestUpdateSoftwareViewModel::cleanup()
{
    // deinit stops the poll, cancels the worker and unmounts, as the leaving cases check, before
    // the model is destroyed.
    if (m_model)
        m_model->deinit();
    m_back.reset();
    m_shown.reset();
    m_model.reset();
}

bool TestUpdateSoftwareViewModel::tickUntilShown(int ticks)
{
    // Stops as soon as something is shown; the default of six ticks covers the four a stick needs,
    // with room to spare.
    for (int i = 0; i < ticks && m_shown->isEmpty(); ++i) {
        // Unlike tick, a missing slot does not fail here; the false result does.
        QMetaObject::invokeMethod(m_model.get(), "updateTestStatus");
        // The package is copied and checked on a worker: its result comes later.
        if (preparation()->isRunning() && !QTest::qWaitFor([this] { return !m_shown->isEmpty(); }, kWait))
            return false;
    }
    return !m_shown->isEmpty();
}

bool TestUpdateSoftwareViewModel::putOnStick(const QString& path, const QByteArray& bytes)
{
    const QString file = QDir(m_stick->folder()).filePath(path);
    return QDir().mkpath(QFileInfo(file).path()) && KT7Test::writeBytes(file, bytes);
}

KT7Test::HostTlsServer* TestUpdateSoftwareViewModel::startHost(const HostReply& available, const HostReply& file)
{
    // Null when the context could not start a host; every caller verifies the result.
    KT7Test::HostTlsServer* host = context().startHost();
    if (host) {
        host->setReply(kAvailable, available);
        host->setReply(kDownload, file);
    }
    return host;
}

void TestUpdateSoftwareViewModel::fromStick_data()
{
    QTest::addColumn<Stick>("stick");
    // The number the notification and the event log's row must both carry.
    QTest::addColumn<int>("number");
    // How the event log's reason of a refusal begins.
    QTest::addColumn<QString>("reason");
    // The operator's sentence.
    QTest::addColumn<QString>("shown");

    const QString mismatch = QStringLiteral("Signature check failed: signature does not match");
    const QString otherSigner = QStringLiteral("The update package is signed by another maker or was changed.");
    const QString damaged = QStringLiteral("The update package is damaged or incomplete.");
    // A good package gets no refusal reason; the operator is asked kQuestion.
    QTest::newRow("good package") << Stick::Good << 2028 << QString() << kQuestion;
    const QString notSigned = QStringLiteral("Package not signed: no signature block");
    const QString notSignedShown = QStringLiteral("The update package is not signed or is incomplete. Copy it again.");
    // A cut-off copy fails the same way as a package with no signature at all.
    QTest::newRow("no signature") << Stick::Unsigned << 2027 << notSigned << notSignedShown;
    QTest::newRow("signed package cut off while copying") << Stick::CutOff << 2027 << notSigned << notSignedShown;
    QTest::newRow("signed with another key") << Stick::OtherKey << 2027 << mismatch << otherSigner;
    QTest::newRow("one byte changed after signing") << Stick::ByteChanged << 2027 << mismatch << otherSigner;
    // The instrument's fault, not the package's.
    QTest::newRow("no public key") << Stick::NoKey << 2027
                                   << QStringLiteral("No update key on the instrument: public key unreadable (")
                                   << QStringLiteral("The instrument has no update key. Call service.");
    QTest::newRow("wrong checksum file") << Stick::WrongChecksum << 2027
                                         << QStringLiteral("Package damaged: compare files failed") << damaged;
    QTest::newRow("no version line") << Stick::NoVersionLine << 2027
                                     << QStringLiteral("Package damaged: read first line in file update.cfg failed")
                                     << damaged;
    QTest::newRow("damaged inner archive") << Stick::DamagedInner << 2027 << QStringLiteral("Unpack file failed: ")
                                           << QStringLiteral("The update package could not be unpacked.");
    QTest::newRow("above the size limit") << Stick::TooLarge << 2027 << QStringLiteral("Update file too large: ")
                                          << QStringLiteral("The update package is too large.");
    QTest::newRow("no install folder") << Stick::NoInstallFolder << 2027
                                       << QStringLiteral("No update folder on the USB stick: ")
                                       << QStringLiteral("The USB stick has no folder \"install\".");
    QTest::newRow("two packages")
        << Stick::TwoPackages << 2027 << QStringLiteral("More than one update package: 2 in ")
        << QStringLiteral("The folder \"install\" on the USB stick holds more than one update package.");
    // Two sticks are refused before any mount, with no reason and no sentence.
    QTest::newRow("two sticks") << Stick::TwoSticks << 2022 << QString() << QString();
    QTest::newRow("mount fails") << Stick::MountFails << 2027 << QStringLiteral("The USB stick could not be mounted.")
                                 << QStringLiteral("The USB stick could not be read.");
    const QString notUnpacked = QStringLiteral("The update package could not be unpacked.");
    // The "0.2 s" in the reason comes from kShortUnpackLimitMs of 200 ms.
    QTest::newRow("unpacking past its limit")
        << Stick::UnpackPastLimit << 2027
        << QStringLiteral("Unpack file failed: the unpacking ran past its limit of 0.2 s") << notUnpacked;
    QTest::newRow("tar fails at once") << Stick::UnpackFails << 2027 << QStringLiteral("Unpack file failed.")
                                       << notUnpacked;
}

void TestUpdateSoftwareViewModel::fromStick()
{
    QFETCH(Stick, stick);
    QFETCH(int, number);
    QFETCH(QString, reason);
    QFETCH(QString, shown);

    // init copies the key back for the next case.
    if (stick == Stick::NoKey)
        QVERIFY(QFile::remove(publicKey()));
    SettingsSystem* system = context().collection().settings()->settingsSystem();
    const int limit = system->updatePackageLimitMiB();
    // The guard restores the size limit even when a QVERIFY below ends the case early.
    const auto restoreLimit = qScopeGuard([system, limit] { system->setUpdatePackageLimitMiB(limit); });
    if (stick == Stick::TooLarge)
        system->setUpdatePackageLimitMiB(0);
    ExportHandling& handling = *context().exportHandling();
    const int unpackLimit = handling.unpackTimeout();
    const auto restoreUnpackLimit = qScopeGuard([&handling, unpackLimit] { handling.setUnpackTimeout(unpackLimit); });
    const QString tarName = QStringLiteral("tar");
    std::unique_ptr<KT7Test::FakeTools> tar;
    // Only the two unpack rows get their own tar, so only those calls are counted on it.
    if (stick == Stick::UnpackPastLimit || stick == Stick::UnpackFails) {
        tar = std::make_unique<KT7Test::FakeTools>(QStringList{tarName});
        QVERIFY(tar->isValid());
    }
    // The held tar never exits, so only the shortened unpack limit ends it.
    if (stick == Stick::UnpackPastLimit) {
        tar->hold(tarName);
        handling.setUnpackTimeout(kShortUnpackLimitMs);
    }
    // Exit code 2 makes tar fail at once, without the hold.
    if (stick == Stick::UnpackFails)
        tar->setExitCode(tarName, 2);
    // Variants without their own entry fall back to the good package.
    const QByteArray package = m_packages.value(stick, m_packages[Stick::Good]);
    // The package at the stick's root, with no install folder above it.
    if (stick == Stick::NoInstallFolder) {
        QVERIFY(putOnStick(kPackageName, package));
    } else {
        QVERIFY(putOnStick(QStringLiteral("install/") + kPackageName, package));
        // A second package next to the first, so the reason counts "2 in" the folder.
        if (stick == Stick::TwoPackages)
            QVERIFY(putOnStick(QStringLiteral("install/kt7_1.3.0.tar.bz2"), package));
    }
    m_stick->insert();
    if (stick == Stick::TwoSticks)
        m_stick->insertSecond();
    // Set after insert, so blkid still finds the stick and only the mount fails.
    m_stick->failMount(stick == Stick::MountFails);

    enter();
    QVERIFY(polling());
    tick();
    // With two sticks the first tick already refuses, so the transfer ticks are skipped.
    if (stick != Stick::TwoSticks) {
        QVERIFY(m_model->getUsbConnected());
        QVERIFY(!m_model->getTransferActive());
        // The second tick starts the transfer and shows nothing yet.
        tick();
        QVERIFY(m_model->getTransferActive());
        QVERIFY(m_shown->isEmpty());
        tick();
        // The third tick mounts; with MountFails the refusal follows without a fourth tick.
        QCOMPARE(m_stick->mounted(), stick != Stick::MountFails);
        if (stick != Stick::MountFails) {
            QVERIFY(m_shown->isEmpty());
            // The fourth tick starts the copy and check on the worker; the notification comes
            // later.
            tick();
        }
    }

    QTRY_VERIFY_WITH_TIMEOUT(!m_shown->isEmpty(), kWait);
    // Exactly one notification, whatever the outcome.
    QCOMPARE(m_shown->count(), 1);
    QCOMPARE(shownNumber(), number);
    const QList<QVariant> notification = m_shown->first();
    QCOMPARE(loggedNumber(), number);
    // Any outcome stops the poll and leaves the stick unmounted.
    QVERIFY(!polling());
    QVERIFY(!m_stick->mounted());
    // One mount per stick case; two sticks are refused before mounting.
    QCOMPARE(context().tools().calls(QStringLiteral("mount")).size(), stick == Stick::TwoSticks ? 0 : 1);
    QCOMPARE(notification.at(4).toString(), shown);
    // The question: yes/cancel, no back yet, and the package unpacked into kInstall.
    if (number == 2028) {
        QCOMPARE(notification.at(0).toInt(), int(Global::WARNINGYESCANCEL));
        QCOMPARE(m_back->count(), 0);
        QVERIFY(context().root().exists(kInstall + QStringLiteral("/update.cfg")));
        QVERIFY(context().root().exists(kInstall + QStringLiteral("/Updater")));
        return;
    }
    // Any refusal is shown as ATTENTION, goes back once and leaves no install folder.
    QCOMPARE(notification.at(0).toInt(), int(Global::ATTENTION));
    QCOMPARE(m_back->count(), 1);
    QVERIFY(!context().root().exists(kInstall));
    if (number == 2027) {
        // The details stay for service in the event log's row.
        const QString logged = context().eventLog().last().info;
        QVERIFY2(logged.startsWith(reason), qPrintable(logged));
    }
    // tar ran once; only the unheld, failing tar counts as having run past the hold.
    if (tar) {
        // Ended by the limit, not waited for.
        QCOMPARE(tar->calls(tarName).size(), 1);
        QCOMPARE(tar->callsPastHold(tarName), stick == Stick::UnpackFails ? 1 : 0);
    }
    // For two sticks the text at argument 2 names the reason.
    if (number == 2022) {
        QVERIFY2(notification.at(2).toString().contains(QLatin1String("More than one usb memory stick recognized")),
                 qPrintable(notification.at(2).toString()));
    }
}

void TestUpdateSoftwareViewModel::refusedWithReason_data()
{
    QTest::addColumn<Refusal>("refusal");
    // Looked for with contains in the critical log and in the event log's row.
    QTest::addColumn<QString>("reason");
    // The operator's sentence.
    QTest::addColumn<QString>("shown");

    // A pulled stick gives the same words for the log and for the operator.
    const QString removed = QStringLiteral("USB stick removed");
    QTest::newRow("no package on the stick")
        << Refusal::NoPackage << QStringLiteral("No update package")
        << QStringLiteral("The folder \"install\" on the USB stick holds no update package.");
    QTest::newRow("a file that is no package")
        << Refusal::NoPackageFile << QStringLiteral("no signature block")
        << QStringLiteral("The update package is not signed or is incomplete. Copy it again.");
    QTest::newRow("stick gone before the copy") << Refusal::GoneBeforeCopy << QStringLiteral("No update folder")
                                                << QStringLiteral("The USB stick has no folder \"install\".");
    // Listed still, but its file cannot be read to the end: no signature at fault.
    QTest::newRow("stick gone during the copy")
        << Refusal::GoneDuringCopy << QStringLiteral("USB stick removed or not readable: package could not be read")
        << QStringLiteral("The USB stick could not be read.");
    QTest::newRow("stick pulled before the copy") << Refusal::PulledBeforeCopy << removed << removed;
    QTest::newRow("stick pulled during the copy") << Refusal::PulledDuringCopy << removed << removed;
}

// The operator reads why in a sentence, service finds the details in the
// program log and in the event log's row; a pulled stick is named as removed.
void TestUpdateSoftwareViewModel::refusedWithReason()
{
    QFETCH(Refusal, refusal);
    QFETCH(QString, reason);
    QFETCH(QString, shown);

    const QString package = QStringLiteral("install/") + kPackageName;
    if (refusal == Refusal::NoPackage) {
        // An install folder holding only a text file, no package.
        QVERIFY(putOnStick(QStringLiteral("install/readme.txt"), "no update here"));
    } else if (refusal == Refusal::NoPackageFile) {
        // The package's name on a file that is no package.
        QVERIFY(putOnStick(package, "a text file, no package"));
    } else if (refusal == Refusal::GoneBeforeCopy || refusal == Refusal::PulledBeforeCopy) {
        // A good package, whose install folder is removed after the mount.
        QVERIFY(putOnStick(package, m_packages[Stick::Good]));
    } else {
        // More than one piece to copy, so that the stick can go between two.
        UpdatePackageContents big;
        // 256 KiB of noise from a fixed seed (7), the same bytes on each run, filled as 65536
        // quint32 values.
        QByteArray noise(256 * 1024, '\0');
        QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
        big.files.insert(QStringLiteral("noise.bin"), noise);
        QVERIFY(putOnStick(package, m_builder->sign(m_builder->outerArchive(big))));
        const QString file = QDir(m_stick->folder()).filePath(package);
        const bool pull = refusal == Refusal::PulledDuringCopy;
        // Called between pieces of the copy: the first call empties the source file and later
        // calls return early; the pull row also pulls the stick.
        preparation()->setCopyStep([this, file, pull] {
            if (QFileInfo(file).size() == 0)
                return;
            QFile::resize(file, 0);
            if (pull)
                m_stick->pull();
        });
    }
    m_stick->insert();

    KT7Test::LogCapture log;
    enter();
    // Three ticks see the stick, start the transfer and mount it.
    tick();
    tick();
    tick();
    QVERIFY(m_stick->mounted());
    // A pulled stick leaves its mount folder empty.
    if (refusal == Refusal::GoneBeforeCopy || refusal == Refusal::PulledBeforeCopy)
        QVERIFY(QDir(m_stick->folder() + QStringLiteral("/install")).removeRecursively());
    if (refusal == Refusal::PulledBeforeCopy)
        m_stick->pull();
    // The fourth tick starts the copy, which meets the change made above.
    tick();
    QTRY_VERIFY_WITH_TIMEOUT(!m_shown->isEmpty(), kWait);

    QCOMPARE(m_shown->count(), 1);
    const QList<QVariant> notification = m_shown->first();
    // Every refusal here carries 2027, "Update error." and an empty argument 3.
    QCOMPARE(notification.at(1).toInt(), 2027);
    QCOMPARE(notification.at(2).toString(), QStringLiteral("Update error."));
    QCOMPARE(notification.at(3).toString(), QString());
    QCOMPARE(m_back->count(), 1);
    // On failure all critical messages are printed, to show what was logged instead.
    QVERIFY2(log.count(QtCriticalMsg, reason) >= 1, qPrintable(log.messages(QtCriticalMsg).join(QLatin1Char('\n'))));
    QCOMPARE(loggedNumber(), 2027);
    const KT7Test::EventLogEntry row = context().eventLog().last();
    QCOMPARE(row.action, QStringLiteral("Update error."));
    QVERIFY2(row.info.contains(reason), qPrintable(row.info));
    QCOMPARE(notification.at(4).toString(), shown);
    // A refused copy leaves neither the install folder nor anything in /tmp.
    QVERIFY(!context().root().exists(kInstall));
    QCOMPARE(tmpFiles(), QStringList());
}

void TestUpdateSoftwareViewModel::progress()
{
    // Records every value the progress signal carries.
    QSignalSpy progress(m_model.get(), &UpdateSoftwareViewModel::testStatusUpdated);
    enter();
    // Without a stick each tick only advances the progress: 10 up to 110, then 0, then 10 again.
    for (int i = 0; i < 13; ++i)
        tick();
    QCOMPARE(KT7Test::intArguments(progress), (QList<int>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 0, 10}));
    QCOMPARE(m_model->getProgressInPercent(), 10);
    QVERIFY(m_shown->isEmpty());
    // The tick back to 0 looks for nothing.
    QCOMPARE(context().tools().calls(QStringLiteral("blkid")).size(), 12);
}

void TestUpdateSoftwareViewModel::answeredNo_data()
{
    QTest::addColumn<bool>("linkOn");
    QTest::newRow("host link on") << true;
    QTest::newRow("host link off") << false;
}

void TestUpdateSoftwareViewModel::answeredNo()
{
    QFETCH(bool, linkOn);

    // Availability is answered with 306, which hostWithoutUpdate shows arrives as false.
    KT7Test::HostTlsServer* host = startHost(HostReply::commandResult(306));
    QVERIFY(host);
    // The first visit must not ask the host, so that only the second visit's request is counted.
    context().gui().setConnectDisabled(true);
    QVERIFY(putOnStick(QStringLiteral("install/") + kPackageName, m_packages[Stick::Good]));
    m_stick->insert();
    enter();
    QVERIFY(tickUntilShown());
    QCOMPARE(shownNumber(), 2028);
    // "No" on the question.
    emit m_model->back();
    m_model->deinit();
    // The declined package, unpacked twice its size, does not wait for the next import.
    QCOMPARE(tmpFiles(), QStringList());
    // The second visit starts without a stick, so only the host could offer anything.
    m_stick->pull();

    context().gui().setConnectDisabled(!linkOn);
    QSignalSpy answered(&link(), &KT7Connectivity::ConnectHandling::endIsIswUpdateAvailable);
    enter();
    QVERIFY(!context().root().exists(kInstall));
    if (linkOn) {
        // With the link on, the screen asks exactly once and, on a false answer, keeps the icon
        // off.
        QVERIFY(answered.wait(kWait));
        QCOMPARE(host->requests(kAvailable).size(), 1);
        QVERIFY(!m_model->getIconActive());
    } else {
        // A question that the link answers after any the screen would have sent.
        QSignalSpy online(&link(), &KT7Connectivity::ConnectHandling::endTestConnection);
        // This later question proves by its answer that the screen sent no availability request of
        // its own.
        QVERIFY(link().startIsServerOnline(nullptr));
        QVERIFY(online.wait(kWait));
        QCOMPARE(host->requests(kAvailable).size(), 0);
        QCOMPARE(answered.count(), 0);
    }
    // The second visit shows nothing; the count still holds only the first visit's question.
    QCOMPARE(m_shown->count(), 1);
}

void TestUpdateSoftwareViewModel::hostOffersUntilAStickIsFound()
{
    // The host offers an update (100 is answered true, as hostAnswerAfterTheStick shows).
    QVERIFY(startHost(HostReply::commandResult(100)));
    enter();
    // The icon waits for the host's answer and is off at entry.
    QVERIFY(!m_model->getIconActive());
    QTRY_VERIFY_WITH_TIMEOUT(m_model->getIconActive(), kWait);
    m_stick->insert();
    QSignalSpy icon(m_model.get(), &UpdateSoftwareViewModel::iconActiveChanged);
    // One tick finds the stick, which turns the offer off with exactly one change signal.
    tick();
    QVERIFY(m_model->getUsbConnected());
    QVERIFY(!m_model->getIconActive());
    QCOMPARE(icon.count(), 1);
}

void TestUpdateSoftwareViewModel::hostWithoutUpdate()
{
    KT7Test::HostTlsServer* host = startHost(HostReply::commandResult(306));
    QVERIFY(host);
    QSignalSpy answered(&link(), &KT7Connectivity::ConnectHandling::endIsIswUpdateAvailable);
    QSignalSpy icon(m_model.get(), &UpdateSoftwareViewModel::iconActiveChanged);
    enter();
    QVERIFY(answered.wait(kWait));
    QVERIFY(!answered.first().at(0).toBool());
    QCOMPARE(host->requests(kAvailable).size(), 1);
    QVERIFY(!m_model->getIconActive());
    // A host without an update never changes the icon.
    QCOMPARE(icon.count(), 0);
    QVERIFY(m_shown->isEmpty());
}

void TestUpdateSoftwareViewModel::fromHost_data()
{
    QTest::addColumn<Host>("host");
    QTest::addColumn<int>("number");
    // The information the operator reads.
    QTest::addColumn<QString>("shown");

    QTest::newRow("good package") << Host::Good << 2028 << kQuestion;
    QTest::newRow("signed with another key")
        << Host::OtherKey << 2027 << QStringLiteral("The update package is signed by another maker or was changed.");
    // The four host failures share 2041 and show no operator sentence.
    QTest::newRow("host refuses") << Host::Refused << 2041 << QString();
    QTest::newRow("http error") << Host::HttpError << 2041 << QString();
    QTest::newRow("host gone") << Host::Gone << 2041 << QString();
    QTest::newRow("path in the file name") << Host::PathInName << 2041 << QString();
}

void TestUpdateSoftwareViewModel::fromHost()
{
    QFETCH(Host, host);
    QFETCH(int, number);
    QFETCH(QString, shown);

    // The good file by default; each row swaps in its own reply below.
    HostReply file = HostReply::updateFile(kPackageName, m_packages[Stick::Good]);
    if (host == Host::OtherKey)
        file = HostReply::updateFile(kPackageName, m_packages[Stick::OtherKey]);
    else if (host == Host::Refused)
        file = HostReply::commandResult(307);
    else if (host == Host::HttpError)
        file = HostReply::json("{\"CommandResult\": 100}", 500);
    else if (host == Host::PathInName)
        file = HostReply::updateFile(QStringLiteral("../x"), m_packages[Stick::Good]);
    KT7Test::HostTlsServer* server = startHost(HostReply::commandResult(100), file);
    QVERIFY(server);
    QSignalSpy downloaded(&link(), &KT7Connectivity::ConnectHandling::endIswDownload);

    enter();
    QTRY_VERIFY_WITH_TIMEOUT(m_model->getIconActive(), kWait);
    // The host stops after the offer, so the download after the press finds no server.
    if (host == Host::Gone)
        context().stopHost();
    m_model->startUpdateDownload();
    // The press turns the icon off at once.
    QVERIFY(!m_model->getIconActive());
    // A stick put in after the press is not looked for.
    m_stick->insert();
    const int lookups = context().tools().calls(QStringLiteral("blkid")).size();
    QElapsedTimer sincePress;
    sincePress.start();
    // One tick starts the transfer, which here is the download.
    tick();
    QVERIFY(m_model->getTransferActive());
    QVERIFY(m_model->getDownloadActive());
    if (host != Host::Gone) {
        // No request comes at the tick itself: the download waits DownloadDelayMs, checked with 50
        // ms slack.
        QCOMPARE(server->requests(kDownload).size(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(server->requests(kDownload).size(), 1, kWait);
        // Not before the delay: a lower bound only.
        QVERIFY(sincePress.elapsed() >= UpdateSoftwareViewModel::DownloadDelayMs - 50);
    }
    QTRY_COMPARE_WITH_TIMEOUT(downloaded.count(), 1, kWait);
    // endIswDownload reports success for every row except the 2041 ones.
    QCOMPARE(downloaded.first().at(0).toBool(), number != 2041);
    // The poll's next tick prepares the package.
    QTRY_VERIFY_WITH_TIMEOUT(!m_shown->isEmpty(), kWait);

    QCOMPARE(m_shown->count(), 1);
    QCOMPARE(shownNumber(), number);
    QCOMPARE(loggedNumber(), number);
    QVERIFY(!polling());
    // The host path never marks a stick connected or mounts one.
    QVERIFY(!m_model->getUsbConnected());
    QCOMPARE(context().tools().calls(QStringLiteral("blkid")).size(), lookups);
    QCOMPARE(context().tools().calls(QStringLiteral("mount")).size(), 0);
    // By name only: the device fakes in the sysroot are not files to read.
    QDirIterator everything(context().root().root(),
                            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
    // No file named x may appear anywhere in the sysroot, so "../x" was written nowhere.
    while (everything.hasNext())
        QVERIFY2(QFileInfo(everything.next()).fileName() != QLatin1String("x"), qPrintable(everything.filePath()));
    // A download, finished or failed, is no longer shown as running.
    QVERIFY(!m_model->getDownloadActive());
    QCOMPARE(m_shown->first().at(4).toString(), shown);
    if (number == 2028) {
        QCOMPARE(m_back->count(), 0);
        QVERIFY(context().root().exists(kInstall + QStringLiteral("/Updater")));
        return;
    }
    QCOMPARE(m_back->count(), 1);
    QVERIFY(!context().root().exists(kInstall));
    // A failed download leaves nothing behind in /tmp.
    if (number == 2041)
        QCOMPARE(tmpFiles(), QStringList());
}

void TestUpdateSoftwareViewModel::hostAnswerAfterTheStick()
{
    KT7Test::HostTlsServer* host =
        startHost(HostReply::commandResult(100), HostReply::updateFile(kPackageName, m_packages[Stick::Good]));
    QVERIFY(host);
    QVERIFY(putOnStick(QStringLiteral("install/") + kPackageName, m_packages[Stick::Good]));
    m_stick->insert();
    QSignalSpy answered(&link(), &KT7Connectivity::ConnectHandling::endIsIswUpdateAvailable);
    enter();
    // Recognized before the host can have answered.
    tick();
    QVERIFY(m_model->getUsbConnected());
    QVERIFY(answered.wait(kWait));
    QVERIFY(answered.first().at(0).toBool());
    // Though the host offers an update, the icon stays off once a stick is found.
    QVERIFY(!m_model->getIconActive());
    // The button does nothing once the stick is in use.
    m_model->startUpdateDownload();
    QVERIFY(tickUntilShown());
    QCOMPARE(shownNumber(), 2028);
    QVERIFY(!m_model->getDownloadActive());
    // No download was asked and the stick was mounted once, so the stick's package alone was
    // prepared.
    QCOMPARE(host->requests(kDownload).size(), 0);
    QCOMPARE(context().tools().calls(QStringLiteral("mount")).size(), 1);
    QVERIFY(!m_stick->mounted());
}

void TestUpdateSoftwareViewModel::hostAnswerAfterTheDownloadWasAsked()
{
    KT7Test::HostTlsServer* host =
        startHost(HostReply::commandResult(100), HostReply::updateFile(kPackageName, m_packages[Stick::Good]));
    QVERIFY(host);
    enter();
    QTRY_VERIFY_WITH_TIMEOUT(m_model->getIconActive(), kWait);
    // Only the test ticks from here, so that the answer comes before the transfer begins.
    m_model->findChild<UsbStickPoll*>()->stop();
    m_model->startUpdateDownload();
    QVERIFY(!m_model->getIconActive());
    // The link's own status loop asks the host too; its answer comes after the tap.
    QSignalSpy answered(&link(), &KT7Connectivity::ConnectHandling::endIsIswUpdateAvailable);
    // A second availability query, answered after the press.
    QVERIFY(link().startIsIswUpdateAvailable(nullptr));
    QVERIFY(answered.wait(kWait));
    QVERIFY(answered.first().at(0).toBool());
    // A true answer after the press must not turn the icon back on.
    QVERIFY(!m_model->getIconActive());
    tick();
    QVERIFY(m_model->getDownloadActive());
    QVERIFY(!m_model->getIconActive());
}

void TestUpdateSoftwareViewModel::leavingBeforeTheDownload()
{
    KT7Test::HostTlsServer* host =
        startHost(HostReply::commandResult(100), HostReply::updateFile(kPackageName, m_packages[Stick::Good]));
    QVERIFY(host);
    enter();
    QTRY_VERIFY_WITH_TIMEOUT(m_model->getIconActive(), kWait);
    m_model->startUpdateDownload();
    tick();
    QVERIFY(m_model->getDownloadActive());
    // Leaves after the download was started but before its delay ran out.
    m_model->deinit();
    // Past the moment the download would have started, then a question the host answers after it.
    QTimer past;
    past.setSingleShot(true);
    // A precise timer, so that the wait is not cut short of DownloadDelayMs.
    past.setTimerType(Qt::PreciseTimer);
    QSignalSpy passed(&past, &QTimer::timeout);
    past.start(UpdateSoftwareViewModel::DownloadDelayMs);
    QVERIFY(passed.wait(kWait));
    QSignalSpy online(&link(), &KT7Connectivity::ConnectHandling::endTestConnection);
    // The link answers this after any download request the screen could still have sent.
    QVERIFY(link().startIsServerOnline(nullptr));
    QVERIFY(online.wait(kWait));
    // Leaving cancelled the pending download: no request, nothing shown, nothing in /tmp.
    QCOMPARE(host->requests(kDownload).size(), 0);
    QVERIFY(m_shown->isEmpty());
    QCOMPARE(tmpFiles(), QStringList());
}

void TestUpdateSoftwareViewModel::leavingWhileMounted()
{
    QVERIFY(putOnStick(QStringLiteral("install/") + kPackageName, m_packages[Stick::Good]));
    m_stick->insert();
    enter();
    tick();
    tick();
    tick();
    QVERIFY(m_stick->mounted());
    // Leaving while mounted unmounts, stops the poll and shows nothing, with nothing unpacked.
    m_model->deinit();
    QVERIFY(!m_stick->mounted());
    QVERIFY(!polling());
    QVERIFY(m_shown->isEmpty());
    QVERIFY(!context().root().exists(kInstall));
}

void TestUpdateSoftwareViewModel::leavingDuringTheCopy()
{
    QVERIFY(putOnStick(QStringLiteral("install/") + kPackageName, m_packages[Stick::Good]));
    m_stick->insert();
    // Taken before enter, since the copy step must be set before the fourth tick starts it.
    UpdatePreparation* worker = preparation();
    QVERIFY(worker);
    // A stick that stops answering after the first piece, as a FIFO would, until the screen gives up.
    auto pieces = std::make_shared<std::atomic_int>(0);
    // The step counts itself, then sleeps in 5 ms steps until the worker is cancelled, so the copy
    // never goes past its first piece.
    worker->setCopyStep([pieces, worker] {
        ++*pieces;
        while (!worker->cancelled())
            QThread::msleep(5);
    });
    QSignalSpy progress(m_model.get(), &UpdateSoftwareViewModel::testStatusUpdated);
    enter();
    tick();
    tick();
    tick();
    QVERIFY(m_stick->mounted());
    tick();
    // Exactly one piece was copied, and the worker still runs.
    QTRY_COMPARE_WITH_TIMEOUT(pieces->load(), 1, kWait);
    QVERIFY(worker->isRunning());

    // The screen's thread goes on meanwhile: its timers fire and its ticks show progress.
    QTimer other;
    other.setSingleShot(true);
    QSignalSpy fired(&other, &QTimer::timeout);
    // A zero timer firing shows that the event loop is not blocked by the copy.
    other.start(0);
    QVERIFY(fired.wait(kWait));
    const int before = m_model->getProgressInPercent();
    const int ticks = progress.count();
    tick();
    QCOMPARE(progress.count(), ticks + 1);
    // Progress goes on by 10 and wraps from 110 to 0, as in the progress case.
    QCOMPARE(m_model->getProgressInPercent(), before == 110 ? 0 : before + 10);
    QVERIFY(polling());
    QVERIFY(m_shown->isEmpty());

    // deinit waits for the worker: it has stopped once deinit returns, after its one piece.
    m_model->deinit();
    QVERIFY(!worker->isRunning());
    QCOMPARE(pieces->load(), 1);
    QVERIFY(!m_stick->mounted());
    QVERIFY(!polling());
    QCOMPARE(tmpFiles(), QStringList());
    // Nor does the stopped copy report anything later.
    other.start(0);
    QVERIFY(fired.wait(kWait));
    QVERIFY(m_shown->isEmpty());
    QCOMPARE(m_back->count(), 0);
}

void TestUpdateSoftwareViewModel::answeredYes_data()
{
    // Whether the package holds an updater; only the Nothing row also runs without one.
    QTest::addColumn<bool>("withUpdater");
    QTest::addColumn<Earlier>("earlier");
    QTest::newRow("stand-in updater") << true << Earlier::Nothing;
    QTest::newRow("no updater") << false << Earlier::Nothing;
    QTest::newRow("a record left over that cannot be recovered") << true << Earlier::RecordKept;
    QTest::newRow("a run cut short, recovered here") << true << Earlier::CutShort;
    QTest::newRow("an outcome no start has read") << true << Earlier::OutcomeNotRead;
    QTest::newRow("a folder at the result path") << true << Earlier::Folder;
    QTest::newRow("a pipe at the result path") << true << Earlier::Pipe;
    QTest::newRow("a result file too long") << true << Earlier::TooLong;
    QTest::newRow("a result file that cannot be removed") << true << Earlier::Unremovable;
}

void TestUpdateSoftwareViewModel::answeredYes()
{
    QFETCH(bool, withUpdater);
    QFETCH(Earlier, earlier);

    QVERIFY(putOnStick(QStringLiteral("install/") + kPackageName,
                       withUpdater ? m_packages[Stick::Good] : m_withoutUpdater));
    m_stick->insert();
    enter();
    QVERIFY(tickUntilShown());
    QCOMPARE(shownNumber(), 2028);

    const KT7Test::TestSysroot& root = context().root();
    // The in-progress record; its rows are a key and a path or a value, separated by a tab.
    const QString record = QStringLiteral("/opt/Device/tmp/updateInProgress.cfg");
    // Its result row points at the result file's absolute path in the sysroot.
    const QByteArray resultLine = "result\t" + QFile::encodeName(root.path(kResultFile)) + '\n';
    if (earlier == Earlier::RecordKept)
        QVERIFY(root.writeFile(record, resultLine + "temporary\t"
                                           + QFile::encodeName(root.path(QStringLiteral("/opt/Device/isw"))) + '\n'));
    else if (earlier == Earlier::CutShort)
        QVERIFY(root.writeFile(record, resultLine + "firstline\tversion;KT7;5.0\n"));
    else if (earlier == Earlier::OutcomeNotRead || earlier == Earlier::Unremovable)
        QVERIFY(root.writeFile(kResultFile, "version;KT7;5.0\n0\n"));
    else if (earlier == Earlier::Folder)
        QVERIFY(root.writeFile(kResultFile + QStringLiteral("/inside"), "version;KT7;5.0\n0\n"));
    else if (earlier == Earlier::Pipe)
        QCOMPARE(::mkfifo(QFile::encodeName(root.path(kResultFile)).constData(), 0600), 0);
    else if (earlier == Earlier::TooLong)
        QVERIFY(root.writeFile(kResultFile, "version;KT7;5.0\n0\n" + QByteArray(64 * 1024, '\n')));
    // Clears the immutable flag on any way out, so init can remove the folder.
    auto release = qScopeGuard([&] { KT7Test::setImmutable(root.path(kResultFile), false); });
    if (earlier == Earlier::Unremovable && !KT7Test::setImmutable(root.path(kResultFile), true))
        QSKIP("this file system or process cannot make a file immutable");
    KT7Test::LogCapture log;
    // The operator's "yes".
    emit m_model->startUpdate();
    // The update starts only when nothing earlier was left.
    QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("Update is running.....")), earlier == Earlier::Nothing ? 1 : 0);
    if (earlier == Earlier::RecordKept) {
        // The operator learns why, and the record stays for service.
        QCOMPARE(shownNumber(), 2027);
        QCOMPARE(m_shown->last().at(4).toString(),
                 QStringLiteral("An earlier update could not be undone. Call service."));
        QCOMPARE(loggedNumber(), 2027);
        const QString logged = context().eventLog().last().info;
        QVERIFY2(logged.contains(QStringLiteral("could not be rolled back")), qPrintable(logged));
        QCOMPARE(m_back->count(), 1);
        QVERIFY(root.exists(record));
        QVERIFY(!root.exists(QStringLiteral("/opt/Device/tmp/updater-arguments")));
        return;
    }
    if (earlier != Earlier::Nothing) {
        // The earlier update's outcome, or what stood in its place, is
        // reported as a start reports it, and this update waits for the
        // operator to start it again.
        const bool failed = earlier == Earlier::CutShort || earlier == Earlier::OutcomeNotRead
                            || earlier == Earlier::Unremovable;
        QCOMPARE(shownNumber(), 2027);
        QCOMPARE(m_shown->last().at(4).toString(),
                 failed ? QStringLiteral("An earlier update failed and was undone. Start this update again.")
                        : QStringLiteral("An earlier update ended. Start this update again."));
        QCOMPARE(loggedNumber(), 2027);
        const QString logged = context().eventLog().last().info;
        const QString expected = failed ? QStringLiteral("The updater reported the update to KT75.0 as failed.")
                                        : QStringLiteral("The result of the last update could not be read.");
        QVERIFY2(logged.startsWith(expected), qPrintable(logged));
        // The immutable file cannot be removed, so the row also says it cannot be taken aside.
        if (earlier == Earlier::Unremovable)
            QVERIFY2(logged.contains(QStringLiteral("cannot be taken aside")), qPrintable(logged));
        QCOMPARE(m_back->count(), 1);
        QVERIFY(!root.exists(record));
        // The result is cleared except when it cannot be removed.
        QVERIFY(earlier == Earlier::Unremovable || !root.exists(kResultFile));
        QVERIFY(!root.exists(QStringLiteral("/opt/Device/tmp/updater-arguments")));
        // Reported once: the next "yes" starts this update.
        const int events = context().eventLog().size();
        emit m_model->startUpdate();
        QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("Update is running.....")), 1);
        QCOMPARE(context().eventLog().size(), events);
        QCOMPARE(m_shown->count(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(root.exists(QStringLiteral("/opt/Device/tmp/updater-arguments")), kWait);
        return;
    }
    if (!withUpdater) {
        // The missing updater is shown as a second notification after the question.
        QCOMPARE(m_shown->count(), 2);
        QCOMPARE(shownNumber(), 2027);
        QCOMPARE(loggedNumber(), 2027);
        QCOMPARE(m_shown->last().at(4).toString(), QStringLiteral("The update could not be started."));
        QCOMPARE(context().eventLog().last().info,
                 QStringLiteral("The updater of the package is missing or could not be started."));
        QCOMPARE(m_back->count(), 1);
        return;
    }
    // A started update writes the result file, its three-line arguments and the install folder's
    // path.
    QTRY_VERIFY_WITH_TIMEOUT(root.exists(kResultFile), kWait);
    QCOMPARE(root.readFile(QStringLiteral("/opt/Device/tmp/updater-arguments")),
             "English\n" + QFile::encodeName(root.path(kResultFile)) + "\n-qws\n");
    QCOMPARE(root.readFile(QStringLiteral("/opt/Device/tmp/updater-folder")).trimmed(),
             QFile::encodeName(root.path(kInstall)));
    // Only the question was shown, and the screen did not go back.
    QCOMPARE(m_shown->count(), 1);
    QCOMPARE(m_back->count(), 0);
}

// The moc include below is needed because the test class with Q_OBJECT lives in this .cpp.
QTEST_MAIN(TestUpdateSoftwareViewModel)
#include "tst_updatesoftwareviewmodel.moc"
