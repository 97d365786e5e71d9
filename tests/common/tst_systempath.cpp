/*
 * Tests SystemPath::resolve. With KT7_SYSROOT unset a path comes back as given. With a TestSysroot
 * in place an absolute path is cleaned and placed under its root, ".." cannot climb above that
 * root, a trailing separator stays and a relative path is left alone. Resolving a result again
 * returns it unchanged.
 */
#include <QtTest>

#include "common/systempath.h"
#include "tests/support/testsysroot.h"

class TestSystemPath : public QObject
{
    Q_OBJECT
private slots:
    void unsetLeavesPaths();
    void resolve_data();
    void resolve();
};

void TestSystemPath::unsetLeavesPaths()
{
    // The variable is saved and put back so the rest of the process keeps its environment; isNull
    // tells an unset variable from one set to empty.
    const QByteArray saved = qgetenv("KT7_SYSROOT");
    qunsetenv("KT7_SYSROOT");
    QCOMPARE(Kt7Util::SystemPath::resolve(QStringLiteral("/dev/i2c-0")), QStringLiteral("/dev/i2c-0"));
    if (!saved.isNull())
        qputenv("KT7_SYSROOT", saved);
}

void TestSystemPath::resolve_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("relativeToRoot");

    QTest::newRow("device") << "/dev/i2c-0" << "/dev/i2c-0";
    QTest::newRow("settings") << "/opt/Device/isw/settings/filepath.ini"
                              << "/opt/Device/isw/settings/filepath.ini";
    // The double slash and "usb/.." collapse, giving /media/usb/x.
    QTest::newRow("unclean") << "/media//usb/../usb/x" << "/media/usb/x";
    QTest::newRow("folder keeps its separator") << "/media/sdcard/kt/event_log/"
                                                << "/media/sdcard/kt/event_log/";
    QTest::newRow("no escape from the root") << "/../../etc/passwd" << "/etc/passwd";
    QTest::newRow("dot-dot name is a name") << "/..hidden/x" << "/..hidden/x";
    QTest::newRow("relative stays") << "data/x.db" << "";
    // "@" stands for the root itself: paths that start with it are cleaned before they count as resolved.
    QTest::newRow("already resolved") << "@/dev/i2c-0" << "/dev/i2c-0";
    QTest::newRow("already resolved, unclean") << "@/media/usb/../sdcard/x" << "/media/sdcard/x";
    QTest::newRow("root then escape")
        << "@/../../../../../../../../../../etc/shadow" << "/etc/shadow";
}

void TestSystemPath::resolve()
{
    QFETCH(QString, path);
    QFETCH(QString, relativeToRoot);
    const KT7Test::TestSysroot root;
    QVERIFY(root.isValid());
    // Puts the root in place of "@", e.g. "@/dev/i2c-0" becomes the root followed by "/dev/i2c-0".
    if (path.startsWith(QLatin1Char('@')))
        path = root.root() + path.mid(1);
    const QString resolved = Kt7Util::SystemPath::resolve(path);
    // An empty expected value marks a path that must come back exactly as given.
    if (relativeToRoot.isEmpty()) {
        QCOMPARE(resolved, path);
        return;
    }
    QCOMPARE(resolved, root.root() + relativeToRoot);
    // Resolving twice changes nothing.
    QCOMPARE(Kt7Util::SystemPath::resolve(resolved), resolved);
}

QTEST_GUILESS_MAIN(TestSystemPath)
#include "tst_systempath.moc"
