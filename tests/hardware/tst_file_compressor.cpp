/*
 * Tests the file compressor against a temporary system root in which selected command-line tools
 * are replaced by fakes whose calls are counted. Each test runs compressFiles or
 * compressAndEncryptFiles and waits for the single compressionFinished signal, which carries a
 * KT7ErrorInfo and the path of the finished archive, or an empty path on failure. The tests then
 * check the archive's contents with the real tar and openssl tools, and check which run folders
 * and run archives are left in the temp folder. Background cleanup runs on the global thread pool,
 * so each test waits for that pool before it inspects the temp folder or removes the root.
 */
#include <memory>

#include <QtTest>

#include "common/systemcommand.h"
#include "hardware/file_compressor.h"
#include "tests/support/faketools.h"
#include "tests/support/programlogcapture.h"
#include "tests/support/statewait.h"
#include "tests/support/testsysroot.h"

using Hardware::FileCompressor;
using KT7Test::FakeTools;
using Kt7Util::SystemCommand;

namespace {

// The compressor's constructor takes the temp folder and the certificate as system paths, while
// the source files and the target folder are passed already mapped under the test root through
// path().
const QString tempDir = QStringLiteral("/media/sdcard/tmp");
const QString target = QStringLiteral("/media/usb");
// Bounds each tar or openssl call made by the test and each wait for a signal.
const int toolTimeoutMs = 60000;

// The entries of a gzip-compressed tar archive, as tar lists them.
QStringList archiveEntries(const QString& archive)
{
    // tzf lists the archive without extracting it. The list is sorted so the comparison does not
    // depend on tar's order, and "./" sorts first because it is a prefix of every other entry.
    const auto list = SystemCommand::run(QStringLiteral("tar"), {QStringLiteral("tzf"), archive}, toolTimeoutMs);
    // A failing listing comes back as a one-entry list that holds the error, so a QCOMPARE on it
    // prints the cause instead of an empty mismatch.
    if (!list.ok)
        return {QStringLiteral("tar failed: ") + list.errorText};
    QStringList entries = QString::fromUtf8(list.output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    entries.sort();
    return entries;
}

// xzOf writes the named member to standard output, so the member's bytes come back without any
// file being written.
QByteArray archiveMember(const QString& archive, const QString& member)
{
    return SystemCommand::run(QStringLiteral("tar"), {QStringLiteral("xzOf"), archive, member}, toolTimeoutMs)
        .output;
}

} // namespace

// Each private slot is one QtTest case; the slots whose names end in _data supply the rows for the
// case of the same name.
class TestFileCompressor : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void encryptedRoundTrip();
    void archiveWithoutEncryption();
    void emptyFileList();
    void failures_data();
    void failures();
    void runFolderNotCreatable();
    void cleanupLeavesOtherFiles();
    void nextRunStartedFromTheSignal();
    void keepTempFiles();
    void secondRunWhileRunning();
    void archiveToolMissing();
    void destroyedWhileCompressing();
    void destroyedWhileEncrypting();
    void runRemovesWhatEarlierRunsLeft();
    void runLeavesTheRunOfAnotherCompressor();
    void emptyTargetFolderIsRefused();
    void durationLog();

private:
    // Waits for the run's one compressionFinished and for its cleanup.
    QVariantList waitForRun(QSignalSpy& finished);
    // Maps a system path such as "/media/usb" to the same path inside this test's root.
    QString path(const QString& systemPath) const { return m_root->path(systemPath); }
    QStringList sources();
    QStringList tempEntries() const;
    bool makeCertificate();

    // Recreated for every test in init, so no file from one test reaches the next.
    std::unique_ptr<KT7Test::TestSysroot> m_root;
    std::unique_ptr<FakeTools> m_tools;
};

void TestFileCompressor::initTestCase()
{
    // QSignalSpy stores signal arguments as QVariants, so the error type must be registered before
    // any spy can hold it.
    qRegisterMetaType<KT7ErrorInfo>("KT7ErrorInfo");
}

void TestFileCompressor::init()
{
    m_root.reset(new KT7Test::TestSysroot);
    // sync is faked in addition to the destructive tools, so that no real sync runs and each call
    // is recorded for the checks on calls("sync").
    m_tools.reset(new FakeTools(FakeTools::destructiveTools() << QStringLiteral("sync")));
    QVERIFY(m_root->isValid() && m_tools->isValid());
    // The target folder must exist before any run. The "target folder missing" row gets its
    // failure from a subfolder instead.
    QVERIFY(m_root->mkpath(target));
}

void TestFileCompressor::cleanup()
{
    // A run's cleanup may still be deleting files under the root on a pool thread. Waiting here
    // keeps that task from running while the root it works in is removed.
    QThreadPool::globalInstance()->waitForDone();
    m_tools.reset();
    m_root.reset();
}

QVariantList TestFileCompressor::waitForRun(QSignalSpy& finished)
{
    // The signal can arrive before the call returns, as it does for early refusals, so the spy
    // only waits when it has recorded nothing yet.
    if (finished.isEmpty())
        finished.wait(toolTimeoutMs);
    // Waits for the cleanup task, then delivers any event it posted, so that the temp folder is
    // final when the caller inspects it.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    // Anything other than exactly one signal comes back as a one-element list that holds the
    // count. For example, zero signals gives {0}, whose size of 1 fails every check for 2
    // arguments. takeFirst empties the spy, so a later run in the same test can be waited for
    // again.
    return finished.size() == 1 ? finished.takeFirst() : QVariantList{finished.size()};
}

QStringList TestFileCompressor::sources()
{
    // events.csv lies in a subfolder, so the flat archive listing "./events.csv" shows that the
    // folders of the sources are not kept.
    const QStringList names{QStringLiteral("/data/results.csv"), QStringLiteral("/data/log/events.csv"),
                            QStringLiteral("/data/screen.png")};
    QStringList files;
    for (const QString& name : names) {
        // Each file holds "content of <its system path>\n", so a member read back from an archive
        // shows which source it came from.
        m_root->writeFile(name, "content of " + name.toUtf8() + '\n');
        files << path(name);
    }
    return files;
}

QStringList TestFileCompressor::tempEntries() const
{
    // Files and folders alike, sorted by name, so that a run folder and its .tar.gz both count.
    return QDir(path(tempDir)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
}

bool TestFileCompressor::makeCertificate()
{
    // Writes a self-signed certificate to the path the compressor is given, and an unprotected key
    // (-nodes) at /key.pem, which the round-trip test needs to decrypt the result.
    return SystemCommand::run(QStringLiteral("openssl"),
                              {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                               QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                               path(QStringLiteral("/key.pem")), QStringLiteral("-out"),
                               path(QStringLiteral("/etc/ssl/export.pem")), QStringLiteral("-subj"),
                               QStringLiteral("/CN=KT7 export test"), QStringLiteral("-days"), QStringLiteral("1")},
                              toolTimeoutMs)
        .ok;
}

void TestFileCompressor::encryptedRoundTrip()
{
    // openssl does not create the folder for its output file.
    QVERIFY(m_root->mkpath(QStringLiteral("/etc/ssl")));
    QVERIFY(makeCertificate());
    FileCompressor compressor(tempDir, QStringLiteral("/etc/ssl/export.pem"));
    QSignalSpy finished(&compressor, &FileCompressor::compressionFinished);
    compressor.compressAndEncryptFiles(sources(), path(target), QStringLiteral("Export_1"));
    const QVariantList result = waitForRun(finished);
    QCOMPARE(result.size(), 2);
    const auto info = result.at(0).value<KT7ErrorInfo>();
    // Number 1 with an empty text is what every successful run in these tests reports.
    QCOMPARE(info.number(), 1);
    QCOMPARE(info.text(), QString());
    QCOMPARE(info.moduleId(), QStringLiteral("XERA10-SF-0009"));
    const QString encrypted = path(target + QStringLiteral("/Export_1.enc"));
    QCOMPARE(result.at(1).toString(), encrypted);
    // Only the encrypted archive reaches the stick, and it is flushed before the report.
    QCOMPARE(QDir(path(target)).entryList(QDir::Files), QStringList{QStringLiteral("Export_1.enc")});
    // Exactly one sync per run, which happens before the signal.
    QCOMPARE(m_tools->calls(QStringLiteral("sync")).size(), 1);
    QCOMPARE(tempEntries(), QStringList());

    const QString decrypted = path(QStringLiteral("/decrypted.tar.gz"));
    const auto decrypt = SystemCommand::run(
        QStringLiteral("openssl"),
        {QStringLiteral("smime"), QStringLiteral("-decrypt"), QStringLiteral("-inform"), QStringLiteral("DER"),
         QStringLiteral("-binary"), QStringLiteral("-in"), encrypted, QStringLiteral("-inkey"),
         path(QStringLiteral("/key.pem")), QStringLiteral("-out"), decrypted},
        toolTimeoutMs);
    QVERIFY2(decrypt.ok, decrypt.output.constData());
    QCOMPARE(archiveEntries(decrypted), (QStringList{QStringLiteral("./"), QStringLiteral("./events.csv"),
                                                     QStringLiteral("./results.csv"), QStringLiteral("./screen.png")}));
    // Comparing one member's bytes shows that the copied content survives compression and
    // encryption, beyond just the file names.
    QCOMPARE(archiveMember(decrypted, QStringLiteral("./events.csv")), QByteArray("content of /data/log/events.csv\n"));
}

void TestFileCompressor::archiveWithoutEncryption()
{
    // An empty certificate path is enough when the run does not encrypt.
    FileCompressor compressor(tempDir, QString());
    QSignalSpy finished(&compressor, &FileCompressor::compressionFinished);
    // An older archive of the same name is replaced.
    QVERIFY(m_root->writeFile(target + QStringLiteral("/Export_2.tar.gz"), "old"));
    compressor.compressFiles(sources(), path(target), QStringLiteral("Export_2"));
    const QVariantList result = waitForRun(finished);
    QCOMPARE(result.size(), 2);
    QCOMPARE(result.at(0).value<KT7ErrorInfo>().number(), 1);
    const QString archive = path(target + QStringLiteral("/Export_2.tar.gz"));
    QCOMPARE(result.at(1).toString(), archive);
    QCOMPARE(archiveEntries(archive), (QStringList{QStringLiteral("./"), QStringLiteral("./events.csv"),
                                                   QStringLiteral("./results.csv"), QStringLiteral("./screen.png")}));
    QCOMPARE(archiveMember(archive, QStringLiteral("./screen.png")), QByteArray("content of /data/screen.png\n"));
    QCOMPARE(m_tools->calls(QStringLiteral("sync")).size(), 1);
    QCOMPARE(tempEntries(), QStringList());
}

void TestFileCompressor::emptyFileList()
{
    FileCompressor compressor(tempDir, QString());
    QSignalSpy finished(&compressor, &FileCompressor::compressionFinished);
    // No sources still gives a successful, valid archive that holds only the "./" entry.
    compressor.compressFiles({}, path(target), QStringLiteral("Empty"));
    const QVariantList result = waitForRun(finished);
    // value() instead of at() yields a default value instead of an assertion when the run did not
    // report exactly once.
    QCOMPARE(result.value(0).value<KT7ErrorInfo>().number(), 1);
    QCOMPARE(archiveEntries(result.value(1).toString()), QStringList{QStringLiteral("./")});
}

void TestFileCompressor::failures_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("archiveName");
    QTest::addColumn<QString>("certificate");
    QTest::addColumn<bool>("encrypt");
    // Any value of 0 or more replaces tar with a fake that exits with that code.
    QTest::addColumn<int>("tarExitCode"); // -1: the real tar
    QTest::addColumn<int>("number");
    // @ROOT@ and @RUN@ are filled in by failures() with the test root and with the run folder
    // named in the log.
    QTest::addColumn<QString>("logged");
    // Each leftover entry of the temp folder becomes "run" or "run archive", because the real
    // names contain the run's start time.
    QTest::addColumn<QStringList>("tempAfter"); // "run", "run archive": what stays of the run

    const QStringList files{QStringLiteral("/data/results.csv"), QStringLiteral("/data/log/events.csv")};
    const QString name = QStringLiteral("Export");
    const QStringList nothing;
    const QStringList runFolder{QStringLiteral("run")};
    // The copy stops at the missing file, and the run folder stays behind with what was already
    // copied.
    QTest::newRow("missing file") << (QStringList{files.first(), QStringLiteral("/data/missing.csv")}) << name
                                  << QString() << false << -1 << 24
                                  << "FileCompressor: File '@ROOT@/data/missing.csv' does not exists!" << runFolder;
    // Both results.csv files map to the same name in the flat run folder, so copying the second
    // one fails.
    QTest::newRow("same file name twice") << (files + QStringList{QStringLiteral("/data/log/results.csv")}) << name
                                          << QString() << false << -1 << 24
                                          << "FileCompressor: Could not copy '@ROOT@/data/log/results.csv' to "
                                             "'@RUN@/results.csv'"
                                          << runFolder;
    QTest::newRow("folder in the list") << QStringList{QStringLiteral("/data/log")} << name << QString() << false
                                        << -1 << 24
                                        << "FileCompressor: Could not copy '@ROOT@/data/log' to '@RUN@/log'"
                                        << runFolder;
    // The name is refused before a run folder exists, so nothing is left and the log names no run.
    QTest::newRow("archive name with a folder") << files << QStringLiteral("../Export") << QString() << false << -1
                                                << 24 << "FileCompressor: Invalid archive name '../Export'"
                                                << nothing;
    QTest::newRow("tar exits with 2") << files << name << QString() << false << 2 << 24
                                      << "Compressing data exited with the error status code 2. Used command:\n"
                                         "tar cvz -f @RUN@.tar.gz -C @RUN@ ."
                                      << nothing;
    QTest::newRow("target folder missing") << files << name << QString() << false << -1 << 24
                                           << "Could not move file from '@RUN@.tar.gz' to '@ROOT@/media/usb/gone/"
                                              "Export.tar.gz'"
                                           << nothing;
    // Encryption is requested without a certificate. It fails with number 25, after the archive is
    // built, and the run folder and the run archive both stay behind.
    QTest::newRow("empty certificate path") << files << name << QString() << true << -1 << 25
                                            << "Public SSL key path is empty!"
                                            << QStringList{QStringLiteral("run"), QStringLiteral("run archive")};
    // The real openssl gets an empty certificate file and exits with 2. Its command line shows
    // that the .enc file is written straight into the target folder.
    QTest::newRow("empty certificate file")
        << files << name << QStringLiteral("/etc/ssl/empty.pem") << true << -1 << 25
        << "Encrypting data exited with the error status code 2. Used command:\nopenssl smime -encrypt -binary "
           "-aes-256-cbc -in @RUN@.tar.gz -out @ROOT@/media/usb/Export.enc -outform DER @ROOT@/etc/ssl/empty.pem"
        << nothing;
}

void TestFileCompressor::failures()
{
    QFETCH(QStringList, files);
    QFETCH(QString, archiveName);
    QFETCH(QString, certificate);
    QFETCH(bool, encrypt);
    QFETCH(int, tarExitCode);
    QFETCH(int, number);
    QFETCH(QString, logged);
    QFETCH(QStringList, tempAfter);

    // Creates the source files every row refers to; the returned list is not needed.
    sources();
    // Provides the second results.csv for the "same file name twice" row.
    QVERIFY(m_root->writeFile(QStringLiteral("/data/log/results.csv"), "second results"));
    QVERIFY(m_root->writeFile(QStringLiteral("/etc/ssl/empty.pem"), QByteArray()));
    if (tarExitCode >= 0) {
        QVERIFY(m_tools->addTool(QStringLiteral("tar")));
        m_tools->setExitCode(QStringLiteral("tar"), tarExitCode);
    }
    QStringList inputs;
    for (const QString& file : files)
        inputs << path(file);
    // Only the row whose message names "gone" points the compressor at a folder that does not
    // exist.
    const QString targetFolder = path(target + (logged.contains(QLatin1String("gone")) ? "/gone" : ""));

    // The capture starts before the compressor exists, so every error the run logs is collected.
    const KT7Test::ProgramLogCapture log;
    FileCompressor compressor(tempDir, certificate);
    QSignalSpy finished(&compressor, &FileCompressor::compressionFinished);
    compressor.compressFiles(inputs, targetFolder, archiveName, encrypt);
    const QVariantList result = waitForRun(finished);
    QCOMPARE(result.size(), 2);
    const auto info = result.at(0).value<KT7ErrorInfo>();
    QCOMPARE(info.number(), number);
    // In this table number 24 comes with "Could not compress data!" and 25 with "Could not encrypt
    // data!".
    QCOMPARE(info.text(), number == 24 ? QStringLiteral("Could not compress data!")
                                       : QStringLiteral("Could not encrypt data!"));
    QCOMPARE(result.at(1).toString(), QString());

    // Nothing of the failed run reaches the target folder.
    QCOMPARE(QDir(path(target)).entryList(QDir::Files), QStringList());
    QStringList left;
    for (const QString& entry : tempEntries())
        left << (entry.endsWith(QLatin1String(".tar.gz")) ? QStringLiteral("run archive") : QStringLiteral("run"));
    QCOMPARE(left, tempAfter);

    // The run folder is named after the run's start; a removed one is only named in the log.
    const QRegularExpression runName(QStringLiteral("ToBeArchived_\\d{4}(-\\d\\d){2}_(\\d\\d-){3}\\d{3}"));
    // The run folder may already be deleted, so its name is taken from the first logged error.
    // When the log names no run, captured() is empty and the message has no @RUN@ to fill in.
    const QString run = path(tempDir) + QLatin1Char('/') + runName.match(log.errors().value(0)).captured();
    QString expected = logged;
    expected.replace(QLatin1String("@RUN@"), run).replace(QLatin1String("@ROOT@"), m_root->root());
    QCOMPARE(log.errors(), QStringList{expected});
}

void TestFileCompressor::runFolderNotCreatable()
{
    // A plain file where the temp folder should be makes creating the run folder fail.
    QVERIFY(m_root->writeFile(tempDir, "a file where the folder belongs"));
    const KT7Test::ProgramLogCapture log;
    FileCompressor compressor(tempDir, QString());
    QSignalSpy finished(&compressor, &FileCompressor::compressionFinished);
    compressor.compressFiles(sources(), path(target), QStringLiteral("Export"));
    // Reported before the call returns.
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().at(0).value<KT7ErrorInfo>().number(), 24);
    QCOMPARE(finished.first().at(1).toString(), QString());
    QCOMPARE(log.errors().size(), 1);
    QVERIFY2(log.errors().first().startsWith("FileCompressor: Could not create directory '" + path(tempDir)
                                             + "/ToBeArchived_"),
             qPrintable(log.errors().first()));
    // A failed start leaves the file that was in the way untouched.
    QCOMPARE(m_root->readFile(tempDir), QByteArray("a file where the folder belongs"));
}

void TestFileCompressor::cleanupLeavesOtherFiles()
{
    QVERIFY(m_root->writeFile(tempDir + QStringLiteral("/keep.txt"), "not ours"));
    // Shares the run prefix but does not match a run folder's name, so cleanup must keep it too.
    QVERIFY(m_root->writeFile(tempDir + QStringLiteral("/ToBeArchived_notes.txt"), "not ours either"));
    FileCompressor compressor(tempDir, QString());
    QSignalSpy finished(&compressor, &FileCompressor::compressionFinished);
    compressor.compressFiles(sources(), path(target), QStringLiteral("Export"));
    QCOMPARE(waitForRun(finished).value(0).value<KT7ErrorInfo>().number(), 1);
    // QDir::Name sorts case-sensitively, so the uppercase "T" comes before "k".
    QCOMPARE(tempEntries(), (QStringList{QStringLiteral("ToBeArchived_notes.txt"), QStringLiteral("keep.txt")}));
}

void TestFileCompressor::runRemovesWhatEarlierRunsLeft()
{
    // A copy that failed leaves its run folder, with the exported results in it.
    FileCompressor compressor(tempDir, QString());
    QSignalSpy finished(&compressor, &FileCompressor::compressionFinished);
    QVERIFY(m_root->writeFile(QStringLiteral("/data/secret.csv"), "results"));
    // The missing second file makes the copy fail after secret.csv has already been copied into
    // the run folder.
    compressor.compressFiles({path(QStringLiteral("/data/secret.csv")), path(QStringLiteral("/data/missing.csv"))},
                             path(target), QStringLiteral("Failed"));
    QCOMPARE(waitForRun(finished).value(0).value<KT7ErrorInfo>().number(), 24);
    QCOMPARE(tempEntries().size(), 1);
    // So does an older program's run, with its archive.
    QVERIFY(m_root->writeFile(tempDir + QStringLiteral("/ToBeArchived_2020-01-01_00-00-00-000/old.csv"), "old"));
    QVERIFY(m_root->writeFile(tempDir + QStringLiteral("/ToBeArchived_2020-01-01_00-00-00-000.tar.gz"), "old"));

    // Besides its own run, this successful run must remove the failed run's folder and the two
    // planted entries.
    compressor.compressFiles(sources(), path(target), QStringLiteral("Export"));
    QCOMPARE(waitForRun(finished).value(0).value<KT7ErrorInfo>().number(), 1);
    QCOMPARE(tempEntries(), QStringList());
}

void TestFileCompressor::runLeavesTheRunOfAnotherCompressor()
{
    QVERIFY(m_tools->addTool(QStringLiteral("tar")));
    // The fake tar's one-second delay keeps the first run's folder in place while a second
    // compressor starts.
    m_tools->setDelaySeconds(QStringLiteral("tar"), 1);
    FileCompressor slow(tempDir, QString());
    QSignalSpy slowFinished(&slow, &FileCompressor::compressionFinished);
    QVERIFY(slow.compressFiles(sources(), path(target), QStringLiteral("Slow")));
    const QStringList running = tempEntries();
    QCOMPARE(running.size(), 1);

    FileCompressor other(tempDir, QString());
    QSignalSpy otherFinished(&other, &FileCompressor::compressionFinished);
    // A second compressor on the same temp folder must not treat the running folder as left over.
    QVERIFY(other.compressFiles(sources(), path(target), QStringLiteral("Other")));
    QVERIFY(tempEntries().contains(running.first()));
    // Both runs have to finish before cleanup() waits on the pool and removes the root.
    QTRY_COMPARE_WITH_TIMEOUT(slowFinished.size() + otherFinished.size(), 2, toolTimeoutMs);
}

void TestFileCompressor::emptyTargetFolderIsRefused()
{
    QVERIFY(m_tools->addTool(QStringLiteral("tar")));
    const KT7Test::ProgramLogCapture log;
    FileCompressor compressor(tempDir, QString());
    QSignalSpy finished(&compressor, &FileCompressor::compressionFinished);
    // The call returns true even though the run is refused, because a signal still follows. Only
    // the busy refusal in secondRunWhileRunning returns false, and no signal comes for it.
    QVERIFY(compressor.compressFiles(sources(), QString(), QStringLiteral("Export")));
    // Reported before the call returns, with no tool run.
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().at(0).value<KT7ErrorInfo>().number(), 24);
    QCOMPARE(finished.first().at(1).toString(), QString());
    // Refused before any tool runs.
    QCOMPARE(m_tools->calls(QStringLiteral("tar")).size(), 0);
    QCOMPARE(log.errors(), QStringList{QStringLiteral("FileCompressor: No target folder for 'Export'")});
}

void TestFileCompressor::nextRunStartedFromTheSignal()
{
    // The second run starts while the first run's cleanup may still be going on.
    FileCompressor compressor(tempDir, QString());
    QSignalSpy finished(&compressor, &FileCompressor::compressionFinished);
    const QStringList files = sources();
    // Counts finished runs. The first four signals each start the next export, Export_2 to
    // Export_5, and the fifth stops the chain at 5 signals.
    int runs = 0;
    connect(&compressor, &FileCompressor::compressionFinished, this, [&] {
        if (++runs < 5)
            compressor.compressFiles(files, path(target), QStringLiteral("Export_%1").arg(runs + 1));
    });
    compressor.compressFiles(files, path(target), QStringLiteral("Export_1"));
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 5, toolTimeoutMs);
    QThreadPool::globalInstance()->waitForDone();
    for (int i = 0; i < finished.size(); ++i) {
        QCOMPARE(finished.at(i).at(0).value<KT7ErrorInfo>().number(), 1);
        // Four entries: "./" and the three sources.
        QCOMPARE(archiveEntries(finished.at(i).at(1).toString()).size(), 4);
    }
    QCOMPARE(tempEntries(), QStringList());
}

void TestFileCompressor::keepTempFiles()
{
    FileCompressor compressor(tempDir, QString());
    // With deletion disabled, the run folder stays after a successful run, and the run archive
    // does not, since it has been moved into the target folder.
    compressor.enableDeleteTempDir(false);
    QSignalSpy finished(&compressor, &FileCompressor::compressionFinished);
    compressor.compressFiles(sources(), path(target), QStringLiteral("Export"));
    QCOMPARE(waitForRun(finished).value(0).value<KT7ErrorInfo>().number(), 1);
    const QStringList left = tempEntries();
    QCOMPARE(left.size(), 1);
    QCOMPARE(QDir(path(tempDir) + QLatin1Char('/') + left.first()).entryList(QDir::Files),
             (QStringList{QStringLiteral("events.csv"), QStringLiteral("results.csv"), QStringLiteral("screen.png")}));
}

void TestFileCompressor::secondRunWhileRunning()
{
    QVERIFY(m_tools->addTool(QStringLiteral("tar")));
    // 0.3 s keeps the first run busy long enough for the second call to reach it.
    m_tools->setDelaySeconds(QStringLiteral("tar"), 0.3);
    FileCompressor compressor(tempDir, QString());
    QSignalSpy finished(&compressor, &FileCompressor::compressionFinished);
    const KT7Test::ProgramLogCapture log;
    QVERIFY(compressor.compressFiles(sources(), path(target), QStringLiteral("First")));
    QVERIFY(compressor.isBusy());
    // The caller learns at once that no signal comes for the refused call.
    QVERIFY(!compressor.compressFiles(sources(), path(target), QStringLiteral("Second")));
    QVERIFY(finished.wait(toolTimeoutMs));
    QTest::qWait(100); // short: nothing may come
    QCOMPARE(finished.size(), 1);
    // The refused call never reaches tar.
    QCOMPARE(m_tools->calls(QStringLiteral("tar")).size(), 1);
    QCOMPARE(log.errors().value(0),
             QStringLiteral("FileCompressor: 'Second' refused, 'First' is still being archived"));
    // The fake tar wrote no archive, so the first run ends in a failed move.
    QCOMPARE(finished.first().at(0).value<KT7ErrorInfo>().number(), 24);
}

void TestFileCompressor::archiveToolMissing()
{
    const QByteArray pathVariable = qgetenv("PATH");
    QTemporaryDir empty;
    FileCompressor compressor(tempDir, QString());
    QSignalSpy finished(&compressor, &FileCompressor::compressionFinished);
    const QStringList files = sources();
    // An empty folder as PATH makes tar impossible to find.
    qputenv("PATH", QFile::encodeName(empty.path()));
    compressor.compressFiles(files, path(target), QStringLiteral("Export"));
    const QVariantList result = waitForRun(finished);
    // PATH is restored before any check, because a failing QCOMPARE returns at once and would
    // leave the broken PATH for the rest of the tests.
    qputenv("PATH", pathVariable);
    QCOMPARE(result.size(), 2);
    QCOMPARE(result.at(0).value<KT7ErrorInfo>().number(), 24);
    QCOMPARE(tempEntries(), QStringList());
}

void TestFileCompressor::destroyedWhileCompressing()
{
    QVERIFY(m_tools->addTool(QStringLiteral("tar")));
    // tar runs until the test lets it go: only a kill ends it before.
    m_tools->hold(QStringLiteral("tar"));
    auto compressor = std::make_unique<FileCompressor>(tempDir, QString());
    QSignalSpy finished(compressor.get(), &FileCompressor::compressionFinished);
    compressor->compressFiles(sources(), path(target), QStringLiteral("Export"));
    // Waits until the held tar has actually started before destroying the compressor.
    QTRY_COMPARE_WITH_TIMEOUT(m_tools->calls(QStringLiteral("tar")).size(), 1, KT7Test::kStateWaitMs);
    compressor.reset();
    // No call got past the hold, so destruction ended tar without letting it finish.
    QCOMPARE(m_tools->callsPastHold(QStringLiteral("tar")), 0);
    // A destroyed compressor emits nothing for its cancelled run.
    QCOMPARE(finished.size(), 0);
    // The half-written archive and the run folder are gone.
    QThreadPool::globalInstance()->waitForDone();
    QCOMPARE(tempEntries(), QStringList());
}

void TestFileCompressor::destroyedWhileEncrypting()
{
    QVERIFY(m_tools->addTool(QStringLiteral("openssl")));
    // The stand-in writes the start of its output file, then hangs.
    m_tools->setOutput(QStringLiteral("openssl"), "truncated");
    // The fake writes its output to the file named after "-out", which in the compressor's command
    // is the .enc file in the target folder.
    m_tools->setOutputFileOption(QStringLiteral("openssl"), QStringLiteral("-out"));
    m_tools->setDelaySeconds(QStringLiteral("openssl"), 30);
    QVERIFY(m_root->writeFile(QStringLiteral("/etc/ssl/export.pem"), "certificate"));
    auto compressor = std::make_unique<FileCompressor>(tempDir, QStringLiteral("/etc/ssl/export.pem"));
    QSignalSpy finished(compressor.get(), &FileCompressor::compressionFinished);
    QVERIFY(compressor->compressAndEncryptFiles(sources(), path(target), QStringLiteral("Export")));
    const QString encrypted = path(target + QStringLiteral("/Export.enc"));
    // The partial .enc appearing shows that openssl is running when the compressor is destroyed.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(encrypted), toolTimeoutMs);
    compressor.reset();
    QCOMPARE(finished.size(), 0);
    // The partial encrypted file is removed from the target folder along with the run.
    QCOMPARE(QDir(path(target)).entryList(QDir::Files), QStringList());
    QThreadPool::globalInstance()->waitForDone();
    QCOMPARE(tempEntries(), QStringList());
}

void TestFileCompressor::durationLog()
{
    const QString previous = QDir::currentPath();
    // The duration log is looked for in the current folder, so the test works from the root and
    // restores the folder before any check can return early.
    QVERIFY(QDir::setCurrent(m_root->root()));
    FileCompressor compressor(tempDir, QString());
    QSignalSpy finished(&compressor, &FileCompressor::compressionFinished);
    compressor.compressFiles(sources(), path(target), QStringLiteral("Quiet"));
    waitForRun(finished);
    // Without enableDurationLog the run writes no duration file.
    const bool quiet = !QFileInfo::exists(QStringLiteral("FileCompressionDuration.txt"));

    compressor.enableDurationLog(true);
    compressor.compressFiles(sources(), path(target), QStringLiteral("Timed"));
    waitForRun(finished);
    const QByteArray durations = m_root->readFile(QStringLiteral("/FileCompressionDuration.txt"));
    QDir::setCurrent(previous);

    QVERIFY(quiet);
    const QStringList lines = QString::fromUtf8(durations).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One enabled run writes one copy duration line and one compression duration line.
    QCOMPARE(lines.size(), 2);
    QVERIFY2(QRegularExpression(QStringLiteral("^SD Card Copy Duration: \\d+ ms$")).match(lines.at(0)).hasMatch(),
             qPrintable(lines.at(0)));
    QVERIFY2(QRegularExpression(QStringLiteral("^Compression Duration: \\d+ ms$")).match(lines.at(1)).hasMatch(),
             qPrintable(lines.at(1)));
}

// A QCoreApplication is enough for these tests; the include below supplies the moc code for the
// Q_OBJECT class in this file.
QTEST_GUILESS_MAIN(TestFileCompressor)
#include "tst_file_compressor.moc"
