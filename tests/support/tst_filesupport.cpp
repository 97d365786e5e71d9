#include <QtTest>

#include "tests/support/inifiletext.h"
#include "tests/support/logcapture.h"
#include "tests/support/refusedwrites.h"

using namespace KT7Test;

class TestFileSupport : public QObject
{
    Q_OBJECT
private slots:
    void refusedWritesEndWithTheObject();
    void iniValueOnDisk_data();
    void iniValueOnDisk();
    void logCaptureCountsAndRestores();
};

void TestFileSupport::refusedWritesEndWithTheObject()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("x.txt"));
    {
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
    const QString path = dir.filePath(QStringLiteral("sub/x.ini"));
    QVERIFY(writeTextFile(path, content));
    const QByteArray actual = KT7Test::iniValueOnDisk(path, key);
    QCOMPARE(actual, expected);
    QCOMPARE(actual.isNull(), expected.isNull());
}

void TestFileSupport::logCaptureCountsAndRestores()
{
    const QtMessageHandler before = qInstallMessageHandler(nullptr);
    qInstallMessageHandler(before);
    {
        LogCapture log;
        qCritical() << "first failure";
        qWarning() << "a warning";
        qCritical() << "second failure";
        QCOMPARE(log.count(QtCriticalMsg), 2);
        QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("second")), 1);
        QCOMPARE(log.messages(QtWarningMsg), QStringList{QStringLiteral("a warning")});
        log.clear();
        QCOMPARE(log.count(QtCriticalMsg), 0);
    }
    const QtMessageHandler after = qInstallMessageHandler(nullptr);
    qInstallMessageHandler(after);
    QVERIFY(after == before);
}

QTEST_GUILESS_MAIN(TestFileSupport)
#include "tst_filesupport.moc"
