/*
 * Tests InstrumentRunnumber, which reads the RunNumber key of the [General] section from a file
 * whose path is static and shared by every instance, and gives out the next number by writing it
 * back. init() points that shared path at a fresh temporary file for each test. Tests write the
 * file text themselves with writeTextFile and check the stored text with iniValueOnDisk.
 * LogCapture counts critical lines, so every failure path is checked for its exact messages.
 * initTestCase must run before the first init, because it checks the default path.
 */
#include <QtTest>

#include "common/instrumentrunnumber.h"
#include "tests/support/inifiletext.h"
#include "tests/support/logcapture.h"
#include "tests/support/refusedwrites.h"

using KT7Test::iniValueOnDisk;
using KT7Test::LogCapture;
using KT7Test::writeTextFile;

namespace {
// Message fragments that log.count looks for among critical lines.
const char kRetrieveFailed[] = "Runnumber can not be retrieved. Runnumber is not in";
const char kIncreaseFailed[] = "Increase of runnumber failed";
const char kSetFailed[] = "Runnumber can not be set.";
} // namespace

class TestInstrumentRunnumber : public QObject
{
    Q_OBJECT
private slots:
    // Before any init: the path is shared by every instance and outlives them.
    void initTestCase();
    void init();

    void nextRunnumber_data();
    void nextRunnumber();
    void missingFileGivesMinusOneWithoutCreatingIt();
    void refusedWriteGivesMinusOne();
    void setRunnumber_data();
    void setRunnumber();
    void create();
    void emptyInitKeepsPath();
    void pathIsSharedByInstances();
    void properties();

private:
    // Replaced in each init, so every test starts with an empty folder and no run number file.
    QScopedPointer<QTemporaryDir> m_dir;
    QString m_path;
};

void TestInstrumentRunnumber::initTestCase()
{
    QCOMPARE(InstrumentRunnumber::filePath(), QStringLiteral("Runnumber.cfg"));
}

void TestInstrumentRunnumber::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    m_path = m_dir->filePath(QStringLiteral("Runnumber.cfg"));
    // A temporary instance is enough to set the path, because the path is shared by every
    // instance.
    InstrumentRunnumber runnumber;
    QVERIFY(runnumber.init(m_path));
}

void TestInstrumentRunnumber::nextRunnumber_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("next");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("afterwards");

    // Columns: file text, runnumber() before, the result of nextRunnumber(), RunNumber text on
    // disk afterwards, runnumber() afterwards.
    QTest::newRow("41") << QByteArray("[General]\nRunNumber=41\n") << 41 << 42 << QByteArray("42")
                        << 42;
    QTest::newRow("0") << QByteArray("[General]\nRunNumber=0\n") << 0 << 1 << QByteArray("1") << 1;
    // "abc" does not parse, so every read gives -1 and the file text stays as it was.
    QTest::newRow("not a number") << QByteArray("[General]\nRunNumber=abc\n") << -1 << -1
                                  << QByteArray("abc") << -1;
    // Stored as it comes, but a negative number is never given out.
    QTest::newRow("negative") << QByteArray("[General]\nRunNumber=-2\n") << -2 << -1
                              << QByteArray("-1") << -1;
    // The next number does not fit: nothing is stored, nothing wraps round.
    QTest::newRow("largest") << QByteArray("[General]\nRunNumber=2147483647\n") << 2147483647
                             << -1 << QByteArray("2147483647") << 2147483647;
    // 4294967337 is 2^32 + 41; it must give -1, not 41 after being cut to 32 bits.
    QTest::newRow("beyond 32 bits") << QByteArray("[General]\nRunNumber=4294967337\n") << -1 << -1
                                    << QByteArray("4294967337") << -1;
    // With the key missing, nothing is added: iniValueOnDisk returns an empty array.
    QTest::newRow("key missing") << QByteArray("[General]\nOther=41\n") << -1 << -1 << QByteArray()
                                 << -1;
    // Only the [General] section counts.
    QTest::newRow("key in another section") << QByteArray("[Counter]\nRunNumber=41\n") << -1 << -1
                                            << QByteArray() << -1;
}

void TestInstrumentRunnumber::nextRunnumber()
{
    QFETCH(QByteArray, content);
    QFETCH(int, current);
    QFETCH(int, next);
    QFETCH(QByteArray, stored);
    QFETCH(int, afterwards);

    QVERIFY(writeTextFile(m_path, content));
    InstrumentRunnumber runnumber;
    // Created after the file is written, so only lines from the calls below are counted.
    const LogCapture log;
    QCOMPARE(runnumber.runnumber(), current);
    QCOMPARE(runnumber.nextRunnumber(), next);
    QCOMPARE(iniValueOnDisk(m_path, QStringLiteral("RunNumber")), stored);
    QCOMPARE(runnumber.runnumber(), afterwards);
    // Exactly one "increase failed" line whenever next is -1, and none otherwise.
    QCOMPARE(log.count(QtCriticalMsg, kIncreaseFailed), next == -1 ? 1 : 0);
}

void TestInstrumentRunnumber::missingFileGivesMinusOneWithoutCreatingIt()
{
    InstrumentRunnumber runnumber;
    const LogCapture log;
    QCOMPARE(runnumber.runnumber(), -1);
    QCOMPARE(log.count(QtCriticalMsg, kRetrieveFailed), 1);
    QCOMPARE(runnumber.nextRunnumber(), -1);
    QCOMPARE(log.count(QtCriticalMsg, kIncreaseFailed), 1);
    // nextRunnumber: the retrieval line of its first read, its own line, that of its final read.
    const QStringList lines = log.messages(QtCriticalMsg);
    // Index 0 is the line from the runnumber() call above.
    QCOMPARE(lines.size(), 4);
    QVERIFY(lines.at(1).contains(QLatin1String(kRetrieveFailed)));
    QVERIFY(lines.at(2).contains(QLatin1String(kIncreaseFailed)));
    QVERIFY(lines.at(3).contains(QLatin1String(kRetrieveFailed)));
    // Neither read nor increase creates a missing file.
    QVERIFY(!QFile::exists(m_path));
    // The lines name the common component and the file.
    for (const QString& line : log.messages(QtCriticalMsg)) {
        QVERIFY2(line.startsWith(QLatin1String("XERA10-SF-0003")), qPrintable(line));
        QVERIFY2(line.contains(m_path), qPrintable(line));
    }
}

void TestInstrumentRunnumber::refusedWriteGivesMinusOne()
{
    QVERIFY(writeTextFile(m_path, "[General]\nRunNumber=41\n"));
    InstrumentRunnumber runnumber;
    const LogCapture log;
    {
        // Writes are refused only while this object lives; the braces end that before the file is
        // checked.
        const KT7Test::RefusedWrites refused;
        QVERIFY(refused.isValid());
        QCOMPARE(runnumber.nextRunnumber(), -1);
        QVERIFY(!runnumber.setRunnumber(50));
    }
    // Together, the two calls log two "can not be set" lines and two AccessError lines; only
    // nextRunnumber adds an increase line.
    QCOMPARE(log.count(QtCriticalMsg, kSetFailed), 2);
    QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("AccessError")), 2);
    QCOMPARE(log.count(QtCriticalMsg, kIncreaseFailed), 1);
    // The refused writes leave 41 on disk.
    QCOMPARE(iniValueOnDisk(m_path, QStringLiteral("RunNumber")), QByteArray("41"));
}

void TestInstrumentRunnumber::setRunnumber_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QByteArray>("stored");

    // setRunnumber only overwrites an existing key: a missing key or a missing file gives false
    // and stores nothing.
    QTest::newRow("key present") << QByteArray("[General]\nRunNumber=41\n") << true
                                 << QByteArray("7");
    QTest::newRow("key missing") << QByteArray("[General]\nOther=1\n") << false << QByteArray();
    // Null content means the test writes no file at all.
    QTest::newRow("file missing") << QByteArray() << false << QByteArray();
}

void TestInstrumentRunnumber::setRunnumber()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, result);
    QFETCH(QByteArray, stored);

    if (!content.isNull())
        QVERIFY(writeTextFile(m_path, content));
    InstrumentRunnumber runnumber;
    const LogCapture log;
    QCOMPARE(runnumber.setRunnumber(7), result);
    QCOMPARE(iniValueOnDisk(m_path, QStringLiteral("RunNumber")), stored);
    // A failed set never creates the file.
    QCOMPARE(QFile::exists(m_path), !content.isNull());
    QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("Runnumber can not be set. Runnumber is not in")),
             result ? 0 : 1);
}

void TestInstrumentRunnumber::create()
{
    InstrumentRunnumber runnumber;
    const LogCapture log;
    // create writes the file when none exists; a second create is refused with "It already exist",
    // and the stored 5 stays.
    QVERIFY(runnumber.create(5));
    QCOMPARE(iniValueOnDisk(m_path, QStringLiteral("RunNumber")), QByteArray("5"));
    QVERIFY(!runnumber.create(9));
    QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("It already exist")), 1);
    QCOMPARE(runnumber.runnumber(), 5);
}

void TestInstrumentRunnumber::emptyInitKeepsPath()
{
    InstrumentRunnumber runnumber;
    // An empty path returns true and leaves the path set in init() in place.
    QVERIFY(runnumber.init(QString()));
    QCOMPARE(InstrumentRunnumber::filePath(), m_path);
}

void TestInstrumentRunnumber::pathIsSharedByInstances()
{
    QVERIFY(writeTextFile(m_path, "[General]\nRunNumber=10\n"));
    InstrumentRunnumber first;
    // first reads 10 and stores 11.
    QCOMPARE(first.nextRunnumber(), 11);
    {
        InstrumentRunnumber second;
        // second reads the file and sees 11, not a value held by first.
        QCOMPARE(second.runnumber(), 11);
        QCOMPARE(second.nextRunnumber(), 12);
    }
    // first sees the 12 stored by second, so runnumber() reads the file on each call.
    QCOMPARE(first.runnumber(), 12);
}

void TestInstrumentRunnumber::properties()
{
    QVERIFY(writeTextFile(m_path, "[General]\nRunNumber=41\n"));
    InstrumentRunnumber runnumber;
    QCOMPARE(runnumber.property("runnumber").toInt(), 41);
    // Reading this property takes a number.
    QCOMPARE(runnumber.property("nextRunnumber").toInt(), 42);
    QCOMPARE(iniValueOnDisk(m_path, QStringLiteral("RunNumber")), QByteArray("42"));
    // Both properties refuse writes, and the number stays 42.
    QVERIFY(!runnumber.setProperty("runnumber", 100));
    QVERIFY(!runnumber.setProperty("nextRunnumber", 100));
    QCOMPARE(runnumber.runnumber(), 42);
}

QTEST_GUILESS_MAIN(TestInstrumentRunnumber)
#include "tst_instrumentrunnumber.moc"
