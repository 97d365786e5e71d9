#include <QDir>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QtTest>

#include "common/savefilecommit.h"
#include "tests/support/fullpartition/fullpartition.h"
#include "tests/support/inifiletext.h"

// A file written through QSaveFile replaces the old one only whole; a failed
// last flush (Qt 5.15's commit() misses it) keeps the old file and leaves the
// file system's reason for the caller's log.
class TestSaveFileCommit : public QObject
{
    Q_OBJECT
private slots:
    void wholeOrOldFile_data();
    void wholeOrOldFile();
};

void TestSaveFileCommit::wholeOrOldFile_data()
{
    QTest::addColumn<qint64>("room");
    QTest::addColumn<bool>("committed");
    QTest::newRow("no room") << qint64(0) << false;
    QTest::newRow("room for a part") << qint64(4096) << false;
    QTest::newRow("room for all") << qint64(3 * 4096) << true;
}

void TestSaveFileCommit::wholeOrOldFile()
{
    QFETCH(qint64, room);
    QFETCH(bool, committed);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("result.txt"));
    QVERIFY(KT7Test::writeTextFile(path, "old\n"));
    const QByteArray content(2 * 4096 + 100, 'x');
    QSaveFile file(path);
    bool done = false;
    {
        const KT7Test::FullPartition full(dir.path(), room);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Buffered whole: only the last flush meets the full partition.
        QCOMPARE(file.write(content), qint64(content.size()));
        done = Kt7Util::SaveFileCommit::commit(file);
    }
    QCOMPARE(done, committed);
    QCOMPARE(KT7Test::readTextFile(path), committed ? content : QByteArray("old\n"));
    QCOMPARE(file.errorString(), committed ? QStringLiteral("Unknown error") : QStringLiteral("No space left on device"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"result.txt"});
}

QTEST_GUILESS_MAIN(TestSaveFileCommit)
#include "tst_savefilecommit.moc"
