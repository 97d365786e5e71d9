// Links only kt7commoncore (no settings, OpenCV or Qt Network): the small part
// of common/ is complete on its own, as the updater needs it.
#include <QSaveFile>
#include <QTemporaryDir>
#include <QtTest>

#include "common/kt7errorinfo.h"
#include "common/kt_crc.h"
#include "common/messageformat.h"
#include "common/savefilecommit.h"
#include "common/systemcommand.h"
#include "common/systempath.h"

class TestCommonCoreAlone : public QObject
{
    Q_OBJECT
private slots:
    void linksAndRuns();
};

void TestCommonCoreAlone::linksAndRuns()
{
    const KT7ErrorInfo info(QStringLiteral("XERA10-SF-0001"), 2, QStringLiteral("text"));
    QCOMPARE(info.number(), 2);
    qunsetenv("KT7_SYSROOT");
    QCOMPARE(Kt7Util::SystemPath::resolve(QStringLiteral("/etc/x")), QStringLiteral("/etc/x"));
    QVERIFY(!Kt7Util::SystemCommand::run(QStringLiteral("kt7-no-such-tool"), {}, 1000).ok);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QSaveFile file(dir.filePath(QStringLiteral("saved.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("saved");
    QVERIFY(Kt7Util::SaveFileCommit::commit(file));
}

QTEST_GUILESS_MAIN(TestCommonCoreAlone)
#include "commoncore_alone.moc"
