/*
 * Takes an update package through ExportHandling on a ServiceBench test root: import from the
 * stick's install folder into /tmp, preparation (signature, checksum, unpack and the version line
 * of update.cfg), execution of the unpacked updater, and reading the result entry back at start. A
 * single UpdatePackageBuilder makes signed packages for the whole run, while init() gives each
 * test a fresh root with the update folders, the builder's public key, new settings services and
 * an ExportHandling set up on them. Several tests write UpdateJournal records by hand and leave
 * them without an outcome, then check that a start rolls them back, reports them once and lets the
 * next update begin. Others run the import or prepareUpdate on a worker thread to show that a FIFO
 * or a held tool cannot keep them waiting.
 */
#include <QScopeGuard>
#include <QtTest>

#include <atomic>
#include <functional>
#include <limits>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/kt7settings.h"
#include "common/settings_system.h"

#include "common/updatejournal.h"
#include "servicecollection/exporthandling.h"
#include "tests/support/faketools.h"
#include "tests/support/logcapture.h"
#include "tests/support/processlist.h"
#include "tests/support/servicebench/servicebench.h"
#include "tests/support/servicebench/settingsservices.h"
#include "tests/support/statewait.h"
#include "tests/support/updatepackage/updatepackagebuilder.h"

using KT7Test::UpdatePackageBuilder;
using KT7Test::UpdatePackageContents;

namespace {

// System path of the key the package signature is checked with; sys() maps it into the test root,
// and init() copies the builder's key there.
const QString publicKey = QStringLiteral("/opt/Device/cfg_factory/update/update_public.pem");
// Where executeUpdate tells the updater to write its outcome; updateResult reads this entry and
// takes it out of the way.
const QString resultFile = QStringLiteral("/opt/Device/tmp/updateResult.cfg");

// What stands at the result path when a start looks.
enum class AtResult { Folder, Pipe, TooLong, Link, Unremovable, TakenAside };

// How a signed package is spoilt.
enum class Spoil { None, NoSignatureBlock, OtherKey, ByteChanged, LengthPastStart };

} // namespace

// Let the data tables carry the two enums as columns through QTest::addColumn and QFETCH.
Q_DECLARE_METATYPE(Spoil)
Q_DECLARE_METATYPE(AtResult)

class TestUpdateImport : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void importPrepareExecute();
    void importTwoPackages();
    void clearUpdateDirectory();
    void signatureAlgorithms();
    void refused_data();
    void refused();
    void namesRunNoCommand();
    void packageWithoutUpdater();
    void firstRow_data();
    void firstRow();
    void updateResult_data();
    void updateResult();
    void cutShortUpdateRolledBackAtStart_data();
    void cutShortUpdateRolledBackAtStart();
    void recoveredFailureIsReportedBeforeALaterRun_data();
    void recoveredFailureIsReportedBeforeALaterRun();
    void resultReportedOnceAndOutOfTheWay_data();
    void resultReportedOnceAndOutOfTheWay();
    void stickEntriesThatAreNoFiles_data();
    void stickEntriesThatAreNoFiles();
    void refusedFromStick_data();
    void refusedFromStick();
    void handOffRunsBothStages_data();
    void handOffRunsBothStages();
    void entryNotPutBackIsReportedAtStart();
    void stopEndsTheCheck();

private:
    // Tests compare its keys to list the files an operation left in the package folder, or the
    // whole map to show that nothing changed.
    QMap<QString, QByteArray> tmpTree() const;
    // Empty bytes, as from a build or signing that failed, return false so the QVERIFY fails
    // instead of writing an empty package.
    bool putPackage(const QString& systemPath, const QByteArray& bytes) const;
    QString sys(const QString& systemPath) const { return m_bench->root().path(systemPath); }
    // Begins an update of KT7 5.0 and keeps its backup of the isw folder on
    // the data partition, as the updater does; the archive itself is gone.
    bool beginBackedUp(Kt7Util::UpdateJournal& journal, Kt7Util::UpdateBackup* kept) const;

    std::unique_ptr<UpdatePackageBuilder> m_builder;
    std::unique_ptr<KT7Test::ServiceBench> m_bench;
    std::unique_ptr<KT7Test::SettingsServices> m_services;
    std::unique_ptr<ExportHandling> m_handling;
};

// Each step runs only if the one before succeeded: the journal begins for version KT7 5.0, tar
// archives opt/Device/isw relative to the test root (-C keeps the stored paths relative, p keeps
// permissions, j compresses with bzip2), the snapshot of that archive is kept as the journal's
// backup, and the archive file is then removed.
bool TestUpdateImport::beginBackedUp(Kt7Util::UpdateJournal& journal, Kt7Util::UpdateBackup* kept) const
{
    const KT7Test::TestSysroot& root = m_bench->root();
    const QString archive = sys(QStringLiteral("/tmp/isw.tar.bz2"));
    return journal.begin(sys(resultFile), {"version", "KT7", "5.0"})
           && QProcess::execute("tar", {"cpjf", archive, "-C", root.root(), "opt/Device/isw"}) == 0
           && journal.keepBackup(
               Kt7Util::UpdateBackup::snapshot(archive, {sys(QStringLiteral("/opt/Device/isw"))}, root.root()), kept)
           && QFile::remove(archive);
}

void TestUpdateImport::initTestCase()
{
    // One builder and key pair serve the whole run; each test writes its own package.
    m_builder.reset(new UpdatePackageBuilder);
    QVERIFY(m_builder->isValid());
}

void TestUpdateImport::init()
{
    m_bench.reset(new KT7Test::ServiceBench);
    QVERIFY(m_bench->isValid());
    // The folders that the import, the package, the key and the result file use must exist before
    // ExportHandling is set up.
    for (const char* folder : {"/tmp", "/opt/Device/tmp", "/opt/Device/cfg_factory/update", "/media/usb/install"})
        QVERIFY(m_bench->root().mkpath(QLatin1String(folder)));
    // The handling verifies against this key, so packages signed by m_builder pass.
    QVERIFY(QFile::copy(m_builder->publicKeyPath(), sys(publicKey)));
    m_services.reset(new KT7Test::SettingsServices(*m_bench));
    QVERIFY(m_services->isValid());
    m_handling.reset(new ExportHandling);
    m_handling->init(m_services.get());
}

void TestUpdateImport::cleanup()
{
    // Torn down in reverse of creation so ExportHandling never outlives the services it was
    // initialised with.
    m_handling.reset();
    m_services.reset();
    m_bench.reset();
}

QMap<QString, QByteArray> TestUpdateImport::tmpTree() const
{
    return KT7Test::folderTree(sys(QStringLiteral("/tmp")));
}

bool TestUpdateImport::putPackage(const QString& systemPath, const QByteArray& bytes) const
{
    return !bytes.isEmpty() && KT7Test::writeBytes(sys(systemPath), bytes);
}

void TestUpdateImport::importPrepareExecute()
{
    QVERIFY(m_builder->writePackage(sys(QStringLiteral("/media/usb/install/kt7_1.2.0.tar.bz2"))));
    // An older package and its unpacked folder.
    QVERIFY(m_bench->root().writeFile(QStringLiteral("/tmp/kt7_1.1.0.tar.bz2"), "old"));
    QVERIFY(m_bench->root().writeFile(QStringLiteral("/tmp/kt7_1.1.0.md5sum"), "old"));
    QVERIFY(m_bench->root().writeFile(QStringLiteral("/tmp/install/Updater"), "old"));
    QVERIFY(m_bench->root().writeFile(QStringLiteral("/tmp/other.txt"), "kept"));

    // Import copies the stick's package into /tmp once the old package, checksum and install
    // folder are gone; other.txt stays.
    QVERIFY(m_handling->importUpdateFromUsb());
    QCOMPARE(tmpTree().keys(), (QStringList{QStringLiteral("kt7_1.2.0.tar.bz2"), QStringLiteral("other.txt")}));

    QString version;
    // Prepare reads the version from update.cfg by joining its second and third fields, e.g. 1.2.0
    // and .16678 into 1.2.0.16678, unpacks into /tmp/install and removes the package.
    QVERIFY(m_handling->prepareUpdate(version));
    QCOMPARE(version, QStringLiteral("1.2.0.16678"));
    QVERIFY(!m_bench->root().exists(QStringLiteral("/tmp/kt7_1.2.0.tar.bz2")));
    QVERIFY(m_bench->root().exists(QStringLiteral("/tmp/install/update.cfg")));

    QVERIFY(!m_handling->isUpdatePerformed());
    // The updater runs apart from this call, so the test waits for the result file; the recorded
    // arguments are one per line (language, the result path inside the test root, then -qws) and
    // the recorded folder is /tmp/install.
    QVERIFY(m_handling->executeUpdate(QStringLiteral("English"), resultFile));
    QTRY_VERIFY_WITH_TIMEOUT(m_bench->root().exists(resultFile), KT7Test::kStateWaitMs);
    QCOMPARE(m_bench->root().readFile(QStringLiteral("/opt/Device/tmp/updater-arguments")),
             "English\n" + QFile::encodeName(sys(resultFile)) + "\n-qws\n");
    QCOMPARE(m_bench->root().readFile(QStringLiteral("/opt/Device/tmp/updater-folder")).trimmed(),
             QFile::encodeName(sys(QStringLiteral("/tmp/install"))));

    QVERIFY(m_handling->isUpdatePerformed());
    QString installed;
    // 1 is success; reading the result also removes the file, so isUpdatePerformed turns false and
    // the same outcome cannot be reported twice.
    QCOMPARE(m_handling->updateResult(installed), 1);
    QCOMPARE(installed, QStringLiteral("1.2.0.16678"));
    QVERIFY(!m_bench->root().exists(resultFile));
    QVERIFY(!m_handling->isUpdatePerformed());

    // Clearing removes the unpacked folder and leaves the unrelated file.
    QVERIFY(m_handling->clearUpdateDirectory());
    QCOMPARE(tmpTree().keys(), QStringList{QStringLiteral("other.txt")});
}

void TestUpdateImport::importTwoPackages()
{
    // Two packages on the stick are refused, and so is a stick without an install folder; neither
    // case changes what /tmp held.
    QVERIFY(m_bench->root().writeFile(QStringLiteral("/media/usb/install/a.tar.bz2"), "a"));
    QVERIFY(m_bench->root().writeFile(QStringLiteral("/media/usb/install/b.tar.bz2"), "b"));
    QVERIFY(m_bench->root().writeFile(QStringLiteral("/tmp/old.tar.bz2"), "old"));
    QVERIFY(m_bench->root().writeFile(QStringLiteral("/tmp/install/Updater"), "old"));
    const auto before = tmpTree();
    QVERIFY(!m_handling->importUpdateFromUsb());
    QCOMPARE(tmpTree(), before);

    QVERIFY(QDir(sys(QStringLiteral("/media/usb/install"))).removeRecursively());
    QVERIFY(!m_handling->importUpdateFromUsb());
    QCOMPARE(tmpTree(), before);
}

void TestUpdateImport::clearUpdateDirectory()
{
    // Package and checksum files and the whole install tree, hidden entries in subfolders
    // included, are removed; keep.cfg is neither and stays.
    QVERIFY(m_bench->root().writeFile(QStringLiteral("/tmp/a.tar.bz2"), "a"));
    QVERIFY(m_bench->root().writeFile(QStringLiteral("/tmp/a.md5sum"), "a"));
    QVERIFY(m_bench->root().writeFile(QStringLiteral("/tmp/install/sub/.hidden"), "x"));
    QVERIFY(m_bench->root().writeFile(QStringLiteral("/tmp/keep.cfg"), "x"));
    QVERIFY(m_handling->clearUpdateDirectory());
    QCOMPARE(tmpTree().keys(), QStringList{QStringLiteral("keep.cfg")});
    // Removing a folder that is not there counts as success.
    QVERIFY(m_handling->removeDir(sys(QStringLiteral("/tmp/missing"))));
}

void TestUpdateImport::signatureAlgorithms()
{
    // A package signed with ECDSA is taken like one signed with RSA.
    UpdatePackageBuilder ecdsa(UpdatePackageBuilder::KeyType::Ecdsa);
    QVERIFY(ecdsa.isValid());
    // The ECDSA builder's key replaces the RSA one at the path the handling reads, and the package
    // goes straight to /tmp, so prepareUpdate runs without an import.
    QVERIFY(QFile::remove(sys(publicKey)) && QFile::copy(ecdsa.publicKeyPath(), sys(publicKey)));
    QVERIFY(ecdsa.writePackage(sys(QStringLiteral("/tmp/pkg.tar.bz2"))));
    QString version;
    QVERIFY(m_handling->prepareUpdate(version));
    QCOMPARE(version, QStringLiteral("1.2.0.16678"));
}

void TestUpdateImport::refused_data()
{
    // logged is a substring the refusal must write exactly once as a critical message; firstLine
    // becomes the first line of update.cfg.
    QTest::addColumn<Spoil>("spoil");
    QTest::addColumn<bool>("wrongChecksum");
    QTest::addColumn<bool>("damagedInner");
    QTest::addColumn<QByteArray>("firstLine");
    QTest::addColumn<QString>("logged");

    const QByteArray line = "version;1.2.0;.16678";
    const QString notSigned = QStringLiteral(" Package not signed: ");
    const QString mismatch = QStringLiteral(" Signature check failed: signature does not match");
    QTest::newRow("no signature block") << Spoil::NoSignatureBlock << false << false << line << notSigned;
    QTest::newRow("another key's signature") << Spoil::OtherKey << false << false << line << mismatch;
    QTest::newRow("byte changed after signing") << Spoil::ByteChanged << false << false << line << mismatch;
    QTest::newRow("length past the start") << Spoil::LengthPastStart << false << false << line << notSigned;
    QTest::newRow("md5 mismatch") << Spoil::None << true << false << line
                                  << QStringLiteral(" Package damaged: compare files failed");
    QTest::newRow("damaged inner archive") << Spoil::None << false << true << line
                                           << QStringLiteral(" Unpack file failed: ");
    // The keyword is case-sensitive: Version with a capital V is not a version line.
    QTest::newRow("script without version line")
        << Spoil::None << false << false << QByteArray("Version;1.2.0;.16678")
        << QStringLiteral(" Package damaged: read first line in file update.cfg failed");
    // Scripts the updater refuses at load are refused before the question.
    const QByteArray version = "version;1.2.0;.";
    // version is 15 bytes, so 495 '1's follow to make a first line of exactly 510 bytes, one more
    // than the 509 the message allows.
    QTest::newRow("first line of 510 bytes")
        << Spoil::None << false << false << QByteArray(version + QByteArray(510 - version.size(), '1'))
        << QStringLiteral(" Package damaged: update.cfg: line 1 is 510 bytes long, the result file carries a "
                          "first line of at most 509");
    QTest::newRow("first line of 20000 bytes")
        << Spoil::None << false << false << QByteArray(version + QByteArray(20000 - version.size(), '1'))
        << QStringLiteral(" Package damaged: update.cfg: line 1 is 20000 bytes long");
    QTest::newRow("CR line ends") << Spoil::None << false << false << QByteArray("version;1.2.0;.16678\rcopy;a;b\r")
                                  << QStringLiteral(" Package damaged: update.cfg: line 1 holds a CR without LF");
    QTest::newRow("CR inside a later line")
        << Spoil::None << false << false << QByteArray("version;1.2.0;.16678\ncopy;a\rb;c")
        << QStringLiteral(" Package damaged: update.cfg: line 2 holds a CR without LF");
    // The explicit size of 21 keeps the NUL after the 20 characters of the line; without it the
    // QByteArray would end at the NUL.
    QTest::newRow("NUL in the first line")
        << Spoil::None << false << false << QByteArray("version;1.2.0;.16678\0", 21)
        << QStringLiteral(" Package damaged: update.cfg: line 1 holds a NUL byte");
}

void TestUpdateImport::refused()
{
    QFETCH(Spoil, spoil);
    QFETCH(bool, wrongChecksum);
    QFETCH(bool, damagedInner);
    QFETCH(QByteArray, firstLine);
    QFETCH(QString, logged);

    UpdatePackageContents contents;
    contents.wrongChecksum = wrongChecksum;
    contents.damagedInner = damagedInner;
    // The script is the row's first line plus a line end.
    contents.script = firstLine + "\n";
    const QByteArray outer = m_builder->outerArchive(contents);
    QVERIFY(!outer.isEmpty());
    // OtherKey signs with a key whose public half is not installed; every other row signs with the
    // key init() copied in.
    QByteArray package = m_builder->sign(outer, spoil == Spoil::OtherKey ? UpdatePackageBuilder::Key::Other
                                                                          : UpdatePackageBuilder::Key::Signing);
    QVERIFY(!package.isEmpty());
    // NoSignatureBlock puts the bare archive on disk without any signature.
    if (spoil == Spoil::NoSignatureBlock)
        package = outer;
    if (spoil == Spoil::ByteChanged)
        package[outer.size() / 2] = char(package.at(outer.size() / 2) ^ 0x01);
    if (spoil == Spoil::LengthPastStart)
        package = outer.left(20) + UpdatePackageBuilder::marker() + QByteArray("\x00\x00\x01\x00", 4);
    QVERIFY(putPackage(QStringLiteral("/tmp/pkg.tar.bz2"), package));
    // An updater left from before must not survive a refused package.
    QVERIFY(m_bench->root().writeFile(QStringLiteral("/tmp/install/Updater"), "#!/bin/sh\ntouch \"$2\"\n"));

    // Capture starts just before prepareUpdate so the count covers only the refusal.
    KT7Test::LogCapture log;
    QString version = QStringLiteral("unchanged");
    // A refusal leaves the caller's version string as it was.
    QVERIFY(!m_handling->prepareUpdate(version));
    QCOMPARE(version, QStringLiteral("unchanged"));
    QCOMPARE(log.count(QtCriticalMsg, logged), 1);
    // Both the stale updater's folder and the package itself are gone, so /tmp ends empty.
    QVERIFY(!m_bench->root().exists(QStringLiteral("/tmp/install")));
    // Nothing of the refused package is left to fill the folder.
    QCOMPARE(tmpTree().keys(), QStringList());
    // With nothing prepared executeUpdate refuses, and the wait shows no result file appears
    // later.
    QVERIFY(!m_handling->executeUpdate(QStringLiteral("English"), resultFile));
    QTest::qWait(200); // short: nothing may come
    QVERIFY(!m_bench->root().exists(resultFile));
}

void TestUpdateImport::namesRunNoCommand()
{
    UpdatePackageContents contents;
    // Names with blanks, semicolons, $( ), backticks, a leading dash and a colon; had any been
    // handed to a shell, a file named INJECTED would appear.
    contents.innerName = QStringLiteral("in ner;$(touch INJECTED)`touch INJECTED`.tar.bz2");
    contents.checksumName = QStringLiteral("-a b;$(touch INJECTED).md5sum");
    QVERIFY(putPackage(QStringLiteral("/media/usb/install/p $(touch INJECTED); x:y.tar.bz2"),
                       m_builder->sign(m_builder->outerArchive(contents))));
    QVERIFY(m_handling->importUpdateFromUsb());
    QString version;
    QVERIFY(m_handling->prepareUpdate(version));
    QCOMPARE(version, QStringLiteral("1.2.0.16678"));
    // Checked both in the current folder and anywhere under the test root.
    QVERIFY(!QFileInfo::exists(QStringLiteral("INJECTED")));
    for (const QString& path : m_bench->root().tree().keys())
        QVERIFY2(!path.endsWith(QLatin1String("INJECTED")), qPrintable(path));
}

void TestUpdateImport::packageWithoutUpdater()
{
    UpdatePackageContents contents;
    // Without an Updater in the package, prepare still succeeds but execute refuses, both with the
    // install folder in place and after it is removed.
    contents.withUpdater = false;
    QVERIFY(putPackage(QStringLiteral("/tmp/pkg.tar.bz2"), m_builder->sign(m_builder->outerArchive(contents))));
    QString version;
    QVERIFY(m_handling->prepareUpdate(version));
    QVERIFY(!m_handling->executeUpdate(QStringLiteral("English"), resultFile));
    QVERIFY(QDir(sys(QStringLiteral("/tmp/install"))).removeRecursively());
    QVERIFY(!m_handling->executeUpdate(QStringLiteral("English"), resultFile));
}

void TestUpdateImport::firstRow_data()
{
    // A first row is accepted when, with outer blanks dropped, it starts with lowercase version
    // and has at least three fields; later fields and later lines are ignored. On refusal the out
    // string keeps its old value.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("version");

    QTest::newRow("version line") << QByteArray("version;1.2.0;.16678\nrest\n") << true << QStringLiteral("1.2.0.16678");
    QTest::newRow("more fields") << QByteArray("version;1.2.0;.16678;x") << true << QStringLiteral("1.2.0.16678");
    QTest::newRow("blanks simplified") << QByteArray("  version;1.2.0;.16678  \n") << true
                                       << QStringLiteral("1.2.0.16678");
    QTest::newRow("capital V") << QByteArray("Version;1.2.0;.16678") << false << QStringLiteral("old");
    QTest::newRow("two fields") << QByteArray("version;1.2.0") << false << QStringLiteral("old");
    QTest::newRow("empty file") << QByteArray() << false << QStringLiteral("old");
}

void TestUpdateImport::firstRow()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, ok);
    QFETCH(QString, version);
    QVERIFY(m_bench->root().writeFile(QStringLiteral("/tmp/update.cfg"), content));
    QString read = QStringLiteral("old");
    QCOMPARE(m_handling->ReadUpdateFirstRow(sys(QStringLiteral("/tmp/update.cfg")), read), ok);
    QCOMPARE(read, version);
}

void TestUpdateImport::updateResult_data()
{
    // The code is 1 or 0 when the second line is that digit and -1 otherwise; the version still
    // comes from the first line when the code is -1, and is empty when there is no version line.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("version");

    QTest::newRow("success") << QByteArray("version;1.2.0;.16678\n1\n") << 1 << QStringLiteral("1.2.0.16678");
    QTest::newRow("failure") << QByteArray("version;1.2.0;.16678\n0\n") << 0 << QStringLiteral("1.2.0.16678");
    QTest::newRow("one line") << QByteArray("version;1.2.0;.16678\n") << -1 << QStringLiteral("1.2.0.16678");
    QTest::newRow("second line ok") << QByteArray("version;1.2.0;.16678\nok\n") << -1
                                    << QStringLiteral("1.2.0.16678");
    QTest::newRow("no version line") << QByteArray("something\n1\n") << -1 << QString();
}

void TestUpdateImport::updateResult()
{
    QFETCH(QByteArray, content);
    QFETCH(int, code);
    QFETCH(QString, version);
    QVERIFY(m_bench->root().writeFile(resultFile, content));
    // Any file at the result path counts as a performed update, and reading it removes it in every
    // row.
    QVERIFY(m_handling->isUpdatePerformed());
    QString read;
    QCOMPARE(m_handling->updateResult(read), code);
    QCOMPARE(read, version);
    QVERIFY(!m_bench->root().exists(resultFile));
}

void TestUpdateImport::cutShortUpdateRolledBackAtStart_data()
{
    QTest::addColumn<bool>("lockFolder");
    QTest::newRow("rolled back") << false;
    QTest::newRow("a folder at the lock's path: kept and reported") << true;
}

void TestUpdateImport::cutShortUpdateRolledBackAtStart()
{
    QFETCH(bool, lockFolder);
    const KT7Test::TestSysroot& root = m_bench->root();
    QVERIFY(root.writeFile(QStringLiteral("/opt/Device/isw/bin/KT7Main"), "old program"));
    QVERIFY(root.writeFile(QStringLiteral("/opt/Device/isw/lib/libold.so"), "old library"));
    // The tree before the cut-short update, which the rollback must bring back exactly.
    const QMap<QString, QByteArray> before = root.treeBesideIdleLock();

    // An updater that backed up the program, changed it and was then cut
    // short: its record stays without an outcome.
    {
        // Journal and backup go out of scope without finish(), leaving a record with no outcome
        // beside a staging folder, a new library and a changed program.
        Kt7Util::UpdateJournal journal;
        Kt7Util::UpdateBackup kept;
        QVERIFY(beginBackedUp(journal, &kept));
        const QString staging = sys(QStringLiteral("/opt/Device/isw/bin/.kt7staging-copy"));
        QVERIFY(journal.addTemporary(staging));
        QVERIFY(root.writeFile(QStringLiteral("/opt/Device/isw/bin/.kt7staging-copy/KT7Main"), "half a new progr"));
        QVERIFY(root.writeFile(QStringLiteral("/opt/Device/isw/lib/libnew.so"), "new library"));
        QVERIFY(root.writeFile(QStringLiteral("/opt/Device/isw/bin/KT7Main"), "new program"));
    }

    if (lockFolder) {
        // Nothing may be told from a lock that cannot be opened: the update
        // stays as it was left, and no update can run.
        const QString lock = QStringLiteral("/opt/Device/tmp/updateInProgress.lock");
        // The lock file is replaced by a folder of the same name.
        QFile::remove(sys(lock));
        QVERIFY(root.mkpath(lock));
        const QMap<QString, QByteArray> left = root.tree();
        // The handling reports no performed update, gives a blocking reason that names the lock
        // path, and leaves every file as the cut-short update left it.
        QVERIFY(!m_handling->isUpdatePerformed());
        QVERIFY2(m_handling->updateBlocked().contains(QStringLiteral("cannot be reached")), qPrintable(m_handling->updateBlocked()));
        QVERIFY2(m_handling->updateBlocked().contains(sys(lock)), qPrintable(m_handling->updateBlocked()));
        QCOMPARE(root.tree(), left);
        return;
    }
    // The instrument program's start finds it, rolls it back and reports it failed.
    QVERIFY(m_handling->isUpdatePerformed());
    QString version;
    QCOMPARE(m_handling->updateResult(version), 0);
    QCOMPARE(version, QStringLiteral("KT75.0"));
    QCOMPARE(root.treeBesideIdleLock(), before);
    QVERIFY(!m_handling->isUpdatePerformed());
}

void TestUpdateImport::recoveredFailureIsReportedBeforeALaterRun_data()
{
    QTest::addColumn<bool>("byTheScreen");
    // The start that recovered it ended before it read the result.
    QTest::newRow("a start's recovery") << false;
    QTest::newRow("the update screen's recovery") << true;
}

void TestUpdateImport::recoveredFailureIsReportedBeforeALaterRun()
{
    QFETCH(bool, byTheScreen);
    const KT7Test::TestSysroot& root = m_bench->root();
    QVERIFY(root.writeFile(QStringLiteral("/opt/Device/isw/bin/KT7Main"), "old program"));
    // An updater cut short while it staged a file.
    {
        // Begun and left without an outcome while a staging copy was half written.
        Kt7Util::UpdateJournal cut;
        QVERIFY(cut.begin(sys(resultFile), {"version", "KT7", "5.0"}));
        const QString staging = sys(QStringLiteral("/opt/Device/isw/bin/.kt7staging-copy"));
        QVERIFY(cut.addTemporary(staging));
        QVERIFY(root.writeFile(QStringLiteral("/opt/Device/isw/bin/.kt7staging-copy/KT7Main"), "half a new"));
    }
    // Either way of recovering leaves a result file that still waits to be reported; recoverUpdate
    // returns an empty string on success.
    if (byTheScreen)
        QCOMPARE(m_handling->recoverUpdate(), QString());
    else
        QCOMPARE(Kt7Util::UpdateJournal::recover(), Kt7Util::UpdateJournal::Recovery::RolledBack);
    QVERIFY(root.exists(resultFile));

    // The next update begins and ends as the updater's window runs it.
    const auto runUpdate = [this] {
        Kt7Util::UpdateJournal later;
        // finish() is only called when begin() succeeds.
        if (later.begin(sys(resultFile), {"version", "KT7", "6.0"}))
            later.finish(Kt7Util::UpdateJournal::Outcome::Succeeded);
    };
    // Run before the recovered failure is read: the report that follows still gives 0 for KT7 5.0,
    // not the later run's success.
    runUpdate();

    // The start reports the failure that was recovered.
    QVERIFY(m_handling->isUpdatePerformed());
    QString version;
    QCOMPARE(m_handling->updateResult(version), 0);
    QCOMPARE(version, QStringLiteral("KT75.0"));
    QVERIFY(!m_handling->isUpdatePerformed());
    // Reported, it is gone; the update started after runs and is reported.
    runUpdate();
    QVERIFY(m_handling->isUpdatePerformed());
    QCOMPARE(m_handling->updateResult(version), 1);
    QCOMPARE(version, QStringLiteral("KT76.0"));
}

void TestUpdateImport::resultReportedOnceAndOutOfTheWay_data()
{
    QTest::addColumn<AtResult>("atResult");
    // What updateResult returns: -1 when the entry is not read as an outcome file, 0 when the
    // failed outcome is read.
    QTest::addColumn<int>("code");
    // What the report says about it; empty for a file read as written.
    QTest::addColumn<QString>("why");

    QTest::newRow("a folder") << AtResult::Folder << -1 << QStringLiteral("is a folder");
    QTest::newRow("a pipe") << AtResult::Pipe << -1 << QStringLiteral("is a pipe");
    QTest::newRow("a file too long") << AtResult::TooLong << -1 << QStringLiteral("is longer than 512 bytes");
    QTest::newRow("a link to an outcome") << AtResult::Link << -1 << QStringLiteral("is a link");
    QTest::newRow("a file that cannot be removed") << AtResult::Unremovable << 0 << QStringLiteral("cannot be taken aside");
    QTest::newRow("a file taken aside by a start that ended") << AtResult::TakenAside << 0 << QString();
}

void TestUpdateImport::resultReportedOnceAndOutOfTheWay()
{
    QFETCH(AtResult, atResult);
    QFETCH(int, code);
    QFETCH(QString, why);
    const KT7Test::TestSysroot& root = m_bench->root();
    const QByteArray failed("version;KT7;5.0\n0\n");
    const QString path = sys(resultFile);
    // Clears the immutable flag on every exit, even when a check ends the test early, so the test
    // root can be deleted.
    auto release = qScopeGuard([&] { KT7Test::setImmutable(path, false); });
    switch (atResult) {
    case AtResult::Folder:
        QVERIFY(root.writeFile(resultFile + QStringLiteral("/inside"), failed));
        break;
    case AtResult::Pipe:
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        break;
    case AtResult::TooLong:
        // Over 64 KiB, far past the 512 bytes the report allows.
        QVERIFY(root.writeFile(resultFile, "version;KT7;" + QByteArray(64 * 1024, '5') + "\n0\n"));
        break;
    case AtResult::Link:
        QVERIFY(root.writeFile(QStringLiteral("/opt/Device/tmp/elsewhere.cfg"), failed));
        // A relative link to a file holding a failed outcome; it is reported as a link with -1,
        // not read through.
        QVERIFY(QFile::link(QStringLiteral("elsewhere.cfg"), path));
        break;
    case AtResult::Unremovable:
        QVERIFY(root.writeFile(resultFile, failed));
        // Skipped where the file system or process cannot set the flag.
        if (!KT7Test::setImmutable(path, true))
            QSKIP("this file system or process cannot make a file immutable");
        break;
    case AtResult::TakenAside:
        // Only an entry with the .taken suffix exists; it is read as a normal outcome and reported
        // with an empty message.
        QVERIFY(root.writeFile(resultFile + QStringLiteral(".taken"), failed));
        break;
    }

    // Reported once, with what was found.
    QVERIFY(m_handling->isUpdatePerformed());
    QString version;
    QStringList reports;
    // The callback collects each report's text; exactly one is expected, after which nothing is
    // left to report.
    QCOMPARE(m_handling->updateResult(version, [&](int, const QString& said) { reports << said; }), code);
    QCOMPARE(reports.size(), 1);
    QVERIFY(!m_handling->isUpdatePerformed());
    QVERIFY2(why.isEmpty() ? reports.first().isEmpty() : reports.first().contains(why), qPrintable(reports.first()));
    if (code == 0)
        QCOMPARE(version, QStringLiteral("KT75.0"));

    // The next update runs.
    Kt7Util::UpdateJournal later;
    // A later update must be able to begin at the same path, whatever stood there before.
    QVERIFY(later.begin(path, {"version", "KT7", "6.0"}));
    later.finish(Kt7Util::UpdateJournal::Outcome::Succeeded);
    // An immutable file still stands at the path, so the later result is not read back here.
    if (atResult == AtResult::Unremovable)
        return;
    QVERIFY(m_handling->isUpdatePerformed());
    QCOMPARE(m_handling->updateResult(version), 1);
    QCOMPARE(version, QStringLiteral("KT76.0"));
}

void TestUpdateImport::stickEntriesThatAreNoFiles_data()
{
    QTest::addColumn<bool>("withPackage");
    QTest::newRow("a FIFO alone") << false;
    QTest::newRow("a FIFO beside the package") << true;
}

void TestUpdateImport::stickEntriesThatAreNoFiles()
{
    QFETCH(bool, withPackage);
    // A FIFO with a package's suffix sits in the stick's install folder.
    const QByteArray fifo = QFile::encodeName(sys(QStringLiteral("/media/usb/install/zz.tar.bz2")));
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    if (withPackage)
        QVERIFY(m_builder->writePackage(sys(QStringLiteral("/media/usb/install/kt7_1.2.0.tar.bz2"))));

    std::atomic<int> imported{-1};
    // The import runs on its own thread because opening a FIFO for reading can block until a
    // writer appears.
    std::thread worker([&] { imported = m_handling->importUpdateFromUsb() ? 1 : 0; });
    // A reader of the FIFO would wait for a writer for ever: the test is one.
    const auto release = qScopeGuard([&] {
        // Opening the write end without blocking frees any reader the import left waiting; the
        // guard then joins, even when a check below ends the test.
        const int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
        worker.join();
    });
    QTRY_VERIFY_WITH_TIMEOUT(imported >= 0, 60000);
    // A FIFO alone yields no import; beside a real package, only the package is copied and it
    // still prepares.
    QCOMPARE(imported == 1, withPackage);
    QCOMPARE(tmpTree().keys(), withPackage ? QStringList{QStringLiteral("kt7_1.2.0.tar.bz2")} : QStringList());
    if (withPackage) {
        QString version;
        QVERIFY(m_handling->prepareUpdate(version));
        QCOMPARE(version, QStringLiteral("1.2.0.16678"));
    }
}

void TestUpdateImport::refusedFromStick_data()
{
    QTest::addColumn<bool>("signedPackage");
    QTest::addColumn<int>("limitMiB");
    QTest::addColumn<QString>("logged");
    QTest::addColumn<bool>("stopCopy");
    QTest::addColumn<bool>("keyMissing");
    // limitMiB 0 makes any package too large; stopCopy passes a stop callback; keyMissing moves
    // the public key aside.
    QTest::newRow("unsigned") << false << 1024 << QStringLiteral(" Package not signed: no signature block") << false
                              << false;
    QTest::newRow("above the size limit") << true << 0 << QStringLiteral(" Update file too large") << false << false;
    QTest::newRow("copy stopped") << true << 1024 << QStringLiteral(": copy stopped") << true << false;
    // Why first, the long path after; the instrument's key, not the package, at fault.
    QTest::newRow("public key missing")
        << true << 1024 << QStringLiteral(" No update key on the instrument: public key unreadable (") << false << true;
}

void TestUpdateImport::refusedFromStick()
{
    QFETCH(bool, signedPackage);
    QFETCH(int, limitMiB);
    QFETCH(QString, logged);
    QFETCH(bool, stopCopy);
    QFETCH(bool, keyMissing);
    const QByteArray outer = m_builder->outerArchive();
    QVERIFY(putPackage(QStringLiteral("/media/usb/install/kt7_1.2.0.tar.bz2"),
                       signedPackage ? m_builder->sign(outer) : outer));
    SettingsSystem* system = m_services->settings()->settingsSystem();
    QVERIFY(system);
    system->setUpdatePackageLimitMiB(limitMiB);
    // The key path comes from the system settings and is renamed aside, not deleted, so it can be
    // put back right after the import.
    const QString key = system->updatePublicKeyPath();
    const QString keyAside = key + QStringLiteral(".aside");
    if (keyMissing)
        QVERIFY(QFile::rename(key, keyAside));

    KT7Test::LogCapture log;
    int asked = 0;
    // Returns false and counts its calls; the copy-stopped row expects one call and the copy
    // ended, so false here ends the copy.
    const auto stop = [&asked] {
        ++asked;
        return false;
    };
    QString why;
    const bool imported =
        m_handling->importUpdateFromUsb(stopCopy ? std::function<bool()>(stop) : std::function<bool()>(), &why);
    if (keyMissing)
        QVERIFY(QFile::rename(keyAside, key));
    // Every row is refused, leaves /tmp empty, and gives prepareUpdate nothing to work on.
    QVERIFY(!imported);
    QCOMPARE(asked, stopCopy ? 1 : 0);
    QCOMPARE(log.count(QtCriticalMsg, logged), 1);
    if (keyMissing)
        QVERIFY2(why.endsWith(QStringLiteral("): ") + key), qPrintable(why));
    QCOMPARE(tmpTree().keys(), QStringList());
    QString version;
    QVERIFY(!m_handling->prepareUpdate(version));
    QCOMPARE(tmpTree().keys(), QStringList());
}

void TestUpdateImport::handOffRunsBothStages_data()
{
    QTest::addColumn<bool>("startScript");
    QTest::addColumn<bool>("serviceUnit");
    QTest::addColumn<QStringList>("systemctl");
    // Expected systemctl calls joined by blanks: stop kt7 once with a start script and no unit,
    // twice otherwise.
    QTest::newRow("start script, no unit: kill") << true << false << QStringList{"stop kt7"};
    QTest::newRow("start script and unit: systemctl") << true << true << QStringList{"stop kt7", "stop kt7"};
    QTest::newRow("no start script") << false << false << QStringList{"stop kt7", "stop kt7"};
}

void TestUpdateImport::handOffRunsBothStages()
{
    QFETCH(bool, startScript);
    QFETCH(bool, serviceUnit);
    QFETCH(QStringList, systemctl);
    const KT7Test::TestSysroot& root = m_bench->root();
    if (startScript)
        QVERIFY(root.writeFile(QStringLiteral("/opt/Device/isw/bin/start_updater.sh"), "#!/bin/sh\nKT7Main\n"));
    if (serviceUnit)
        QVERIFY(root.writeFile(QStringLiteral("/lib/systemd/system/kt7updater.service"), "[Service]\n"));
    // The only process pidof names: the real kill may end nothing else.
    QProcess program;
    program.start(QStringLiteral("sleep"), {QStringLiteral("600")});
    QVERIFY(program.waitForStarted());
    KT7Test::FakeTools& tools = m_bench->tools();
    QVERIFY(tools.addTool(QStringLiteral("pidof")));
    QVERIFY(tools.isValid());
    tools.setOutput(QStringLiteral("pidof"), QByteArray::number(program.processId()) + '\n');
    // Calls made while setting up the tools are dropped, so the counts below cover the hand-off
    // only.
    tools.clearCalls();

    UpdatePackageContents contents;
    // autoreset;1 is the script's second line, and the package carries the program named by
    // KT7_UPDATER_PROGRAM as its updater.
    contents.script = "version;1.2.0;.16678\nautoreset;1\n";
    contents.updaterProgram = QStringLiteral(KT7_UPDATER_PROGRAM);
    QVERIFY(m_builder->writePackage(sys(QStringLiteral("/tmp/kt7_1.2.0.tar.bz2")), contents));
    QString version;
    QVERIFY(m_handling->prepareUpdate(version));
    QVERIFY(m_handling->executeUpdate(QStringLiteral("English"), resultFile));

    // The window stage ran the script and wrote the result.
    KT7_TRY_VERIFY(root.exists(resultFile), 120000);
    const QString updater = sys(QStringLiteral("/tmp/install/Updater"));
    KT7_TRY_VERIFY(KT7Test::processesOf(updater).isEmpty(), 120000);
    // The script ran through and recorded success.
    QCOMPARE(root.readFile(resultFile), QByteArray("version;1.2.0;.16678\n1\n"));
    QStringList calls;
    for (const QStringList& call : tools.calls(QStringLiteral("systemctl")))
        calls << call.join(QLatin1Char(' '));
    QCOMPARE(calls, systemctl);
    // pidof and the kill are used only with a start script and no service unit; the sleep then
    // ends by a signal, which QProcess reports as a crash exit.
    const bool killed = startScript && !serviceUnit;
    QCOMPARE(tools.calls(QStringLiteral("pidof")).size(), killed ? 1 : 0);
    if (killed) {
        KT7_TRY_COMPARE(program.state(), QProcess::NotRunning, 120000);
        QCOMPARE(program.exitStatus(), QProcess::CrashExit);
    } else {
        // Otherwise the sleep must still run, and the test ends it itself.
        QCOMPARE(program.state(), QProcess::Running);
        program.kill();
        QVERIFY(program.waitForFinished());
    }
}

// An update cut short had kept a card file's status alone through a link,
// and the file was removed since: the start restores the rest, reports the
// failure (2027), names the file in the log, and the next update runs.
void TestUpdateImport::entryNotPutBackIsReportedAtStart()
{
    const KT7Test::TestSysroot& root = m_bench->root();
    QVERIFY(root.writeFile(QStringLiteral("/opt/Device/isw/bin/KT7Main"), "old program"));
    QVERIFY(root.writeFile(QStringLiteral("/opt/Device/card/cfg/kt7.ini"), "settings"));
    const QString ini = sys(QStringLiteral("/opt/Device/card/cfg/kt7.ini"));
    {
        Kt7Util::UpdateJournal journal;
        Kt7Util::UpdateBackup kept;
        // The ini is added to the backup with keep() and the backup recorded in the journal; the
        // program is then changed and the ini removed, so a restore cannot put it back.
        QVERIFY(beginBackedUp(journal, &kept));
        QString why;
        QVERIFY2(kept.keep({ini}, &why, true), qPrintable(why));
        QVERIFY(journal.describeBackup(kept));
        QVERIFY(root.writeFile(QStringLiteral("/opt/Device/isw/bin/KT7Main"), "new program"));
        QVERIFY(QFile::remove(ini));
    }
    const KT7Test::LogCapture log;
    QVERIFY(m_handling->isUpdatePerformed());
    // The missing file does not block updates: updateBlocked is empty.
    QCOMPARE(m_handling->updateBlocked(), QString());
    QString version;
    // The rest is restored, the old program among it, and the outcome is 0.
    QCOMPARE(m_handling->updateResult(version), 0);
    QCOMPARE(root.readFile(QStringLiteral("/opt/Device/isw/bin/KT7Main")), QByteArray("old program"));
    // Exactly one critical message names the ini as not put back.
    QVERIFY2(log.count(QtCriticalMsg, ini + " cannot be put back") == 1, qPrintable(log.messages(QtCriticalMsg).join('\n')));
    // The journal is cleared: a new update begins and finishes.
    Kt7Util::UpdateJournal next;
    QVERIFY(next.begin(sys(resultFile), {"version", "KT7", "6.0"}));
    QVERIFY(next.finish(Kt7Util::UpdateJournal::Outcome::Succeeded));
}

// A stop from another thread ends the check at once, however long its tool
// would take with a large package: the tool is killed and reaped, the
// package gone from the package folder.
void TestUpdateImport::stopEndsTheCheck()
{
    const auto before = tmpTree();
    QVERIFY(m_builder->writePackage(sys(QStringLiteral("/tmp/kt7_1.2.0.tar.bz2"))));
    const QString tar = QStringLiteral("tar");
    // A fake tar that is held: it does not finish until released.
    KT7Test::FakeTools gate({tar});
    QVERIFY(gate.isValid());
    gate.hold(tar);
    // Longer than the fake holds: only the stop can end the tool before it goes on.
    m_handling->setUnpackTimeout(std::numeric_limits<int>::max());
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    bool prepared = true;
    QString version;
    // prepareUpdate runs on a worker thread with a pointer to the stop flag, which this thread
    // sets.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        prepared = m_handling->prepareUpdate(version, nullptr, &stop);
        done = true;
    }));
    worker->start();
    // Releases the held tar and waits for the worker on every exit, so the thread never outlives
    // the locals it captured by reference.
    const auto joined = qScopeGuard([&] {
        gate.release(tar);
        worker->wait();
    });
    // Waits for the single tar call, then checks that it is a live child of this process.
    KT7_TRY_COMPARE(gate.calls(tar).size(), 1, KT7Test::kStateWaitMs);
    const qint64 tool = gate.processIds(tar).value(0);
    QVERIFY(KT7Test::childProcesses().contains(tool));
    // Setting the flag must end prepareUpdate while tar is still held.
    stop = true;
    // Over while the tool still holds: it was ended, not waited for.
    KT7_TRY_VERIFY(done.load(), KT7Test::kStateWaitMs);
    // Tar never got past its hold, prepare failed, the process was reaped, and /tmp matches its
    // state before the package was written.
    QCOMPARE(gate.callsPastHold(tar), 0);
    QVERIFY(!prepared);
    QVERIFY(!KT7Test::childProcesses().contains(tool));
    QCOMPARE(tmpTree(), before);

    // The checksum of a large inner package stops as well, and writes nothing.
    QVERIFY(m_bench->root().writeFile(QStringLiteral("/tmp/inner.tar.bz2"), QByteArray(4 << 20, 'x')));
    // The stop flag is still set, so the checksum returns false and no md5sum file is written.
    QVERIFY(!Services::UpdateImport::createChecksum(QStringLiteral("inner.tar.bz2"), QStringLiteral("_inner.md5sum"),
                                                    sys(QStringLiteral("/tmp")), &stop));
    QVERIFY(!m_bench->root().exists(QStringLiteral("/tmp/_inner.md5sum")));
}

QTEST_GUILESS_MAIN(TestUpdateImport)
#include "tst_updateimport.moc"
