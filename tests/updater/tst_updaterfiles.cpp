// The files the updater writes itself when the disk refuses the bytes: the
// repaired start script and the result file keep what they held.
#include <QtTest>

#include <memory>

#include "tests/support/refusedwrites.h"
#include "common/updateresultfile.h"
#include "updater/stopstage.h"

using Kt7Util::UpdateResultFile;
using Updater::StopStage;

namespace {

// An unreadable file gives an empty array, which the comparisons below treat the same as an empty
// file.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& content)
{
    QFile file(path);
    // True only when the file opened and every byte was written.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

} // namespace

class TestUpdaterFiles : public QObject
{
    Q_OBJECT
private slots:
    void refusedWritesKeepTheFiles_data();
    void refusedWritesKeepTheFiles();
};

void TestUpdaterFiles::refusedWritesKeepTheFiles_data()
{
    QTest::addColumn<bool>("refused");
    QTest::addColumn<int>("allowedBytes");
    QTest::newRow("written") << false << 0;
    QTest::newRow("refused") << true << 0;
    // The result's first line fits, its outcome does not.
    QTest::newRow("cut short") << true << 10;
}

void TestUpdaterFiles::refusedWritesKeepTheFiles()
{
    QFETCH(bool, refused);
    QFETCH(int, allowedBytes);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString script = dir.filePath("start_updater.sh");
    const QString result = dir.filePath("updateResult.cfg");
    QVERIFY(writeAll(script, "KT7Main || exit(1)\n"));
    QVERIFY(writeAll(result, "version;Old;1\n1\n"));
    bool repaired = false;
    bool written = false;
    {
        // The limit holds only inside this block, so the reads and checks after it run with writes
        // allowed again. An allowedBytes of 0 refuses every byte.
        std::unique_ptr<KT7Test::RefusedWrites> refusal(refused ? new KT7Test::RefusedWrites(rlim_t(allowedBytes)) : nullptr);
        QVERIFY(!refusal || refusal->isValid());
        repaired = StopStage::repairStartScript(script);
        written = UpdateResultFile::write(result, {"version", "New", "2"}, false);
    }
    // Under refusal both writers report failure. In the cut-short row too, the files keep their
    // earlier bytes rather than part of the new ones.
    QCOMPARE(repaired, !refused);
    QCOMPARE(written, !refused);
    QCOMPARE(readAll(script), QByteArray(refused ? "KT7Main || exit(1)\n" : "KT7Main || exit 1\n"));
    QCOMPARE(readAll(result), QByteArray(refused ? "version;Old;1\n1\n" : "version;New;2\n0\n"));
    // Only the two files remain, so no temporary or partial file is left beside them.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

QTEST_MAIN(TestUpdaterFiles)
#include "tst_updaterfiles.moc"
