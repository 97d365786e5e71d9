/*
 * Tests the security screen against a screen context whose GUI settings file, event log and system
 * tools are recorded. Entering reads the SSH and studio-communication switches from the stored
 * keys. Saving writes both as Disabled keys, shows and logs message 3008, goes home and arms a
 * restart that runs sync and then shutdown -r now only after restartDelayMs. Leaving without
 * saving writes no file and calls no tool.
 */
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include "common/guisettings.h"
#include "gui/viewmodels/system/securityviewmodel.h"
#include "tests/support/inifiletext.h"
#include "tests/support/screencontext/screencontexttest.h"
#include "tests/support/statewait.h"

using KT7Test::ScreenContext;

namespace {

// Bound for a loaded machine, not a timing.
const int kWait = KT7Test::kStateWaitMs;

} // namespace

class TestSecurityViewModel : public KT7Test::ScreenContextTest
{
    Q_OBJECT
private slots:
    void absentKeysMeanBothOff();
    void entryFollowsTheStoredKeys();
    void save_data();
    void save();
    void restartFollowsThePause();
    void touchedTwiceAndLeftWritesNothing();

private:
    // The GUI settings file the context uses; the tests read its raw values from disk rather than
    // through the settings object.
    QString guiFile() { return context().gui().filePath(); }
    QByteArray onDisk(const char* key) { return KT7Test::iniValueOnDisk(guiFile(), QLatin1String(key)); }
    QList<QStringList> reboots() { return context().tools().calls(QStringLiteral("shutdown")); }
};

void TestSecurityViewModel::absentKeysMeanBothOff()
{
    SecurityViewModel model;
    QSignalSpy ssh(&model, &SecurityViewModel::sshChanged);
    model.init(&context());
    QCOMPARE(model.getSshActive(), false);
    QCOMPARE(model.getUsbActive(), false);
    // Absent keys give the defaults, and since nothing changed, no change signal is sent.
    QCOMPARE(ssh.count(), 0);
}

void TestSecurityViewModel::entryFollowsTheStoredKeys()
{
    context().gui().setSshServiceDisabled(false);
    context().gui().setStudioCommunicationDisabled(true);
    SecurityViewModel model;
    QSignalSpy ssh(&model, &SecurityViewModel::sshChanged);
    QSignalSpy usb(&model, &SecurityViewModel::usbChanged);
    model.init(&context());
    QCOMPARE(model.getSshActive(), true);
    QCOMPARE(model.getUsbActive(), false);
    // A stored SSH key that differs from the default is announced once during init; the studio key
    // matches the default and sends nothing.
    QCOMPARE(ssh.count(), 1);
    QCOMPARE(usb.count(), 0);
}

void TestSecurityViewModel::save_data()
{
    QTest::addColumn<bool>("ssh");
    QTest::addColumn<bool>("studio");
    // Even with nothing changed, saving writes both keys and arms the restart.
    QTest::newRow("nothing changed") << false << false;
    QTest::newRow("ssh on") << true << false;
    QTest::newRow("both on") << true << true;
}

void TestSecurityViewModel::save()
{
    QFETCH(bool, ssh);
    QFETCH(bool, studio);
    SecurityViewModel model;
    model.init(&context());
    QSignalSpy shown(&model, &SecurityViewModel::showNotification);
    QSignalSpy home(&model, &SecurityViewModel::home);
    model.setSshActive(ssh);
    model.setUsbActive(studio);
    model.saveSecuritySettings();
    model.deinit();

    // The screen's on-switches are stored inverted: SSH on is written as SshServiceDisabled=false.
    QCOMPARE(onDisk("SshServiceDisabled"), QByteArray(ssh ? "false" : "true"));
    QCOMPARE(onDisk("StudioCommunicationDisabled"), QByteArray(studio ? "false" : "true"));
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.first().at(1).toInt(), 3008);
    QCOMPARE(home.count(), 1);
    QCOMPARE(context().eventLog().last().number, 3008);
    QVERIFY(model.isRestartPending());
    // No reboot happens right after saving; restartFollowsThePause waits for it.
    QCOMPARE(reboots(), QList<QStringList>());
}

void TestSecurityViewModel::restartFollowsThePause()
{
    SecurityViewModel model;
    model.init(&context());
    QElapsedTimer sinceSave;
    sinceSave.start();
    model.saveSecuritySettings();
    model.deinit();
    // Whatever screen is shown by then.
    QTRY_COMPARE_WITH_TIMEOUT(reboots(), (QList<QStringList>{{"-r", "now"}}), kWait);
    // The restart may come up to 100 ms before restartDelayMs as measured here, but not earlier.
    QVERIFY2(sinceSave.elapsed() >= SecurityViewModel::restartDelayMs - 100,
             qPrintable(QString::number(sinceSave.elapsed())));
    const QStringList order = context().tools().callOrder();
    // sync must be called before shutdown.
    QVERIFY2(order.indexOf(QRegularExpression("^sync.*")) < order.indexOf(QRegularExpression("^shutdown.*")),
             qPrintable(order.join(", ")));
}

void TestSecurityViewModel::touchedTwiceAndLeftWritesNothing()
{
    SecurityViewModel model;
    model.init(&context());
    QSignalSpy back(&model, &SecurityViewModel::back);
    QSignalSpy ssh(&model, &SecurityViewModel::sshChanged);
    model.setSshActive(!model.getSshActive());
    model.setSshActive(!model.getSshActive());
    // Each toggle sends sshChanged, even though the second one returns to the stored value.
    QCOMPARE(ssh.count(), 2);
    model.deinit();
    // Back at the stored value, leaving writes no settings file, arms no restart and calls no
    // tool.
    QVERIFY(!QFile::exists(guiFile()));
    QVERIFY(!model.isRestartPending());
    QCOMPARE(context().tools().callOrder(), QStringList());
}

QTEST_MAIN(TestSecurityViewModel)
#include "tst_securityviewmodel.moc"
