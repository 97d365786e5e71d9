/*
 * Checks the file helpers the other suites rely on: writes refused only while a RefusedWrites
 * lives, iniValueOnDisk telling a missing key from an empty value, LogCapture counting messages
 * and putting back the earlier handler, and FullPartition cutting writes at the free space. Each
 * test works in a temporary directory of its own, so nothing is left behind.
 */
#include <QtTest>

#include "tests/support/fullpartition/fullpartition.h"
#include "tests/support/inifiletext.h"
#include "tests/support/logcapture.h"
#include "tests/support/refusedwrites.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

using namespace KT7Test;

class TestFileSupport : public QObject
{
    Q_OBJECT
private slots:
    void refusedWritesEndWithTheObject();
    void iniValueOnDisk_data();
    void iniValueOnDisk();
    void logCaptureCountsAndRestores();
    void fullPartitionWritesWhatFits_data();
    void fullPartitionWritesWhatFits();
};

void TestFileSupport::refusedWritesEndWithTheObject()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("x.txt"));
    {
        // Writes are expected to fail only inside this scope; the write after it must succeed and
        // leave exactly its content.
        const RefusedWrites refused;
        QVERIFY(refused.isValid());
        QVERIFY(!writeTextFile(path, "data"));
    }
    QVERIFY(writeTextFile(path, "data"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("data"));
}

void TestFileSupport::iniValueOnDisk_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray ini("[General]\na=1\nempty=\n\n[Group]\na=2\n");
    QTest::newRow("general") << ini << "a" << QByteArray("1");
    QTest::newRow("group") << ini << "Group/a" << QByteArray("2");
    // An empty value must come back empty but not null, while the two missing rows expect a null
    // array.
    QTest::newRow("empty value") << ini << "empty" << QByteArray("");
    QTest::newRow("missing key") << ini << "b" << QByteArray();
    QTest::newRow("missing group") << ini << "Other/a" << QByteArray();
}

void TestFileSupport::iniValueOnDisk()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, key);
    QFETCH(QByteArray, expected);
    QTemporaryDir dir;
    // The sub folder does not exist beforehand, so the write is expected to create it.
    const QString path = dir.filePath(QStringLiteral("sub/x.ini"));
    QVERIFY(writeTextFile(path, content));
    const QByteArray actual = KT7Test::iniValueOnDisk(path, key);
    QCOMPARE(actual, expected);
    // QCOMPARE on byte arrays treats null and empty as equal, so nullness is checked on its own.
    QCOMPARE(actual.isNull(), expected.isNull());
}

void TestFileSupport::logCaptureCountsAndRestores()
{
    // Installing null returns the handler in force, which is then put back at once, so the current
    // handler is read without changing it.
    const QtMessageHandler before = qInstallMessageHandler(nullptr);
    qInstallMessageHandler(before);
    {
        LogCapture log;
        qCritical() << "first failure";
        qWarning() << "a warning";
        qCritical() << "second failure";
        QCOMPARE(log.count(QtCriticalMsg), 2);
        // The text filter counts only the message containing "second".
        QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("second")), 1);
        QCOMPARE(log.messages(QtWarningMsg), QStringList{QStringLiteral("a warning")});
        log.clear();
        QCOMPARE(log.count(QtCriticalMsg), 0);
    }
    const QtMessageHandler after = qInstallMessageHandler(nullptr);
    qInstallMessageHandler(after);
    // Ending the capture must have put back exactly the handler installed before it.
    QVERIFY(after == before);
}

QTEST_GUILESS_MAIN(TestFileSupport)
// As a partition: a write takes what fits, up to the last free block, the
// next one fails with ENOSPC; a file's blocks count once, named or not.
void TestFileSupport::fullPartitionWritesWhatFits_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<qint64>("written");
    // Without other files the first write stops after two blocks, 8192 of its 12298 bytes.
    QTest::newRow("nothing else") << "" << qint64(2 * 4096);
    // A second name for "kept" takes no further block, so the same two blocks fit.
    QTest::newRow("a second name of a file") << "link" << qint64(2 * 4096);
    // The unnamed file's 100 bytes take a whole block, leaving one block for the write.
    QTest::newRow("an open file without a name") << "unnamed" << qint64(4096);
}

void TestFileSupport::fullPartitionWritesWhatFits()
{
    QFETCH(QString, before);
    QFETCH(qint64, written);
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("data")));
    QVERIFY(writeTextFile(dir.filePath(QStringLiteral("kept")), QByteArray(4096, 'k')));
    const FullPartition full(dir.path(), 2 * 4096);
    if (before == QLatin1String("link"))
        QCOMPARE(::link(QFile::encodeName(dir.filePath(QStringLiteral("kept"))).constData(),
                        QFile::encodeName(dir.filePath(QStringLiteral("second"))).constData()),
                 0);
    int unnamed = -1;
    if (before == QLatin1String("unnamed")) {
        unnamed = ::open(QFile::encodeName(dir.path()).constData(), O_TMPFILE | O_WRONLY, 0600);
        QVERIFY(unnamed >= 0);
        const char some[100] = {};
        QCOMPARE(::write(unnamed, some, sizeof some), ssize_t(sizeof some));
    }
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    QVERIFY(fd >= 0);
    const QByteArray content(3 * 4096 + 10, 'x');
    QCOMPARE(qint64(::write(fd, content.constData(), content.size())), written);
    // Cleared first, so a value left by an earlier call cannot make the ENOSPC check pass.
    errno = 0;
    QCOMPARE(::write(fd, content.constData(), content.size()), ssize_t(-1));
    QCOMPARE(errno, ENOSPC);
    ::close(fd);
    if (unnamed >= 0)
        ::close(unnamed);
    // The file on disk holds just what the first write took; the failed second write added
    // nothing.
    QCOMPARE(QFileInfo(QFile::decodeName(path)).size(), written);
}

#include "tst_filesupport.moc"
