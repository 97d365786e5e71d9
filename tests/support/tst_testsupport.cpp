#include <QProcess>
#include <QtTest>

#include "common/systempath.h"
#include "tests/support/faketools.h"
#include "tests/support/testsysroot.h"

using KT7Test::FakeTools;
using KT7Test::TestSysroot;

class TestTestSupport : public QObject
{
    Q_OBJECT
private slots:
    void sysrootRedirectsAndRestores();
    void fakeRecordsArgumentsAndAnswers();
    void fakeKeepsCallOrder();
    void fakesLeavePathOnDestruction();
};

void TestTestSupport::sysrootRedirectsAndRestores()
{
    const QByteArray before = qgetenv("KT7_SYSROOT");
    {
        const TestSysroot root;
        QVERIFY(root.isValid());
        QVERIFY(root.writeFile(QStringLiteral("/etc/timestamp"), "20261212\n"));
        QFile file(Kt7Util::SystemPath::resolve(QStringLiteral("/etc/timestamp")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("20261212\n"));
        QVERIFY(root.exists(QStringLiteral("/etc/timestamp")));
    }
    QCOMPARE(qgetenv("KT7_SYSROOT"), before);
}

void TestTestSupport::fakeRecordsArgumentsAndAnswers()
{
    FakeTools tools;
    QVERIFY(tools.isValid());
    tools.setOutput(QStringLiteral("hwclock"), "fake clock\n");
    tools.setExitCode(QStringLiteral("hwclock"), 3);

    QProcess process;
    process.start(QStringLiteral("hwclock"), {QStringLiteral("-w"), QStringLiteral("two words"),
                                              QStringLiteral("line\nfeed"), QString()});
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitCode(), 3);
    QCOMPARE(process.readAllStandardOutput(), QByteArray("fake clock\n"));

    const QList<QStringList> calls = tools.calls(QStringLiteral("hwclock"));
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.first(), (QStringList{"-w", "two words", "line\nfeed", ""}));
}

void TestTestSupport::fakeKeepsCallOrder()
{
    FakeTools tools;
    for (const QString& tool : {QStringLiteral("systemctl"), QStringLiteral("reboot")}) {
        QProcess process;
        process.start(tool, tool == QLatin1String("reboot") ? QStringList()
                                                             : QStringList{"restart", "x"});
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitCode(), 0);
    }
    QCOMPARE(tools.callOrder(), (QStringList{"systemctl restart x", "reboot"}));
    QCOMPARE(tools.calls(QStringLiteral("reboot")), (QList<QStringList>{QStringList()}));
    tools.clearCalls();
    QVERIFY(tools.callOrder().isEmpty());
}

void TestTestSupport::fakesLeavePathOnDestruction()
{
    const QByteArray before = qgetenv("PATH");
    {
        FakeTools tools({QStringLiteral("opkg")});
        QVERIFY(qgetenv("PATH").startsWith(QFile::encodeName(tools.binDir())));
    }
    QCOMPARE(qgetenv("PATH"), before);
}

QTEST_GUILESS_MAIN(TestTestSupport)
#include "tst_testsupport.moc"
