#include <QtTest>

#include <QQuickItem>
#include <QTcpServer>

#include "common/contextbase.h"
#include "common/guisettings.h"
#include "common/kt7settings.h"
#include "common/networkdfile.h"
#include "common/servicecollectionbase.h"
#include "common/settings_system.h"
#include "gui/controller/screencontroller.h"
#include "gui/shell/notificationviewmodel.h"
#include "tests/gui/walks/walkkit.h"
#include "tests/support/hosttls/hostcertificates.h"
#include "tests/support/inifiletext.h"
#include "tests/support/statewait.h"

using KT7Test::ScreenDriver;
using KT7Test::Walk;

namespace {

const int kNetworkSaved = 3009;
const int kNetworkRefused = 2037;
const int kHostNotAvailable = 2039;
const int kConnectSaved = 3010;
const int kSecuritySaved = 3008;
const QStringList kRestart{"systemctl restart systemd-networkd", "systemctl restart systemd-resolved",
                           "ifconfig eth0 down", "ifconfig eth0 up"};
// Bound for a loaded machine, not a timing.
const int kWait = KT7Test::kStateWaitMs;

QQuickItem* input(QQuickItem* field)
{
    return field ? ScreenDriver::child(field, "input") : nullptr;
}

// A port on 127.0.0.1 where nobody listens.
int closedPort()
{
    QTcpServer server;
    return server.listen(QHostAddress::LocalHost) ? server.serverPort() : 1;
}

} // namespace

// The administrator sets up the instrument's communication: a fixed network
// address (and a prefix the network cannot have), the laboratory host with
// a test nobody answers, and the remote entry points, whose save restarts
// the instrument.
class TestWalkCommunication : public QObject
{
    Q_OBJECT

private slots:
    void communication();

private:
    void steps();
    void openCommunicationSettings();
    void network();
    void hostConnection();
    void security();
    // Taps the control and waits for the screen it leads to, then pictures it.
    void tapTo(const QString& control, const QString& screen);
    // Touches the field, takes back what it holds and types text, then confirms.
    void typeInto(const QString& field, const QString& text);
    // The overlay shows the number; its close button leads to the screen.
    void notified(int number, const QString& screen, QString* information = nullptr);
    // Leaves the switch as asked.
    void setSwitch(const QString& name, bool checked);
    SettingsSystem* system() { return m_walk->context().services()->settings()->settingsSystem(); }
    GuiSettings* gui() { return m_walk->context().services()->settings()->guiSettings(); }

    Walk* m_walk = nullptr;
};

void TestWalkCommunication::communication()
{
    Walk walk("communication");
    m_walk = &walk;
    QVERIFY(walk.isValid());
    const int exitCode = walk.run([this] { steps(); });
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(exitCode == 0, qPrintable(walk.problem()));
    QCOMPARE(walk.warnings(), QStringList());
    // The security save restarts the instrument; it is never powered off.
    QCOMPARE(walk.tools().calls("shutdown"), (QList<QStringList>{{"-r", "now"}}));
}

void TestWalkCommunication::steps()
{
    openCommunicationSettings();
    if (!QTest::currentTestFailed())
        network();
    if (!QTest::currentTestFailed())
        hostConnection();
    if (!QTest::currentTestFailed())
        security();
}

void TestWalkCommunication::openCommunicationSettings()
{
    QVERIFY2(m_walk->logIn(), qPrintable(m_walk->problem()));
    tapTo("systemButton", "System");
    tapTo("settingsButton", "Settings");
    tapTo("adminAreaButton", "AdminArea");
    tapTo("communicationButton", "CommunicationSettings");
}

void TestWalkCommunication::network()
{
    const QString staticFile = system()->getStaticIpFilePath();
    const QByteArray before = KT7Test::readTextFile(staticFile);
    tapTo("networkButton", "Network");
    setSwitch("dhcp", false);
    typeInto("addressField", "192.168.50.20");
    typeInto("subnetField", "24");
    typeInto("gatewayField", "192.168.50.1");
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(m_walk->shot(), qPrintable(m_walk->problem()));
    m_walk->tools().clearCalls();
    m_walk->driver().tap(KT7_FIND(m_walk->driver(), "saveButton"));
    notified(kNetworkSaved, "CommunicationSettings");
    // The run data's files now hold the fixed set, and the network came round again.
    QVERIFY(KT7Test::readTextFile(staticFile) != before);
    Kt7Util::NetworkdFile written(staticFile);
    QVERIFY(written.load());
    QCOMPARE(written.value("Network", "Address", ""), QStringLiteral("192.168.50.20/24"));
    QCOMPARE(written.value("Network", "Gateway", ""), QStringLiteral("192.168.50.1"));
    QVERIFY(!system()->isDhcpActive());
    // One save, one restart.
    QTRY_COMPARE_WITH_TIMEOUT(m_walk->tools().callOrder(), kRestart, kWait);

    // A prefix the network cannot have is refused; the screen stays.
    tapTo("networkButton", "Network");
    typeInto("subnetField", "31");
    if (QTest::currentTestFailed())
        return;
    m_walk->driver().tap(KT7_FIND(m_walk->driver(), "saveButton"));
    notified(kNetworkRefused, "Network");
    QCOMPARE(written.load() ? written.value("Network", "Address", "") : QString(), QStringLiteral("192.168.50.20/24"));
    tapTo("backButton", "CommunicationSettings");
}

void TestWalkCommunication::hostConnection()
{
    // The instrument's certificate, as the factory installs it.
    KT7Test::HostCertificates certificates;
    QVERIFY2(certificates.isValid(), qPrintable(certificates.error()));
    QVERIFY(KT7Test::writeTextFile(system()->getConnectSSLCertifcatePath(),
                                   KT7Test::readTextFile(certificates.pfxWithLaboratoryCa())));
    QVERIFY(system()->setConnectSSLCertificatePassphrase(QString::fromLatin1(KT7Test::HostCertificates::passphrase())));

    const QString port = QString::number(closedPort());
    tapTo("connectButton", "Connect");
    setSwitch("connect", false);
    typeInto("addressField", "127.0.0.1");
    typeInto("portField", port);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(m_walk->shot(), qPrintable(m_walk->problem()));
    m_walk->driver().tap(KT7_FIND(m_walk->driver(), "testButton"));
    QString information;
    notified(kHostNotAvailable, "Connect", &information);
    // The error's number.
    QVERIFY2(information.toInt() > 0, qPrintable(information));

    // Rebuilt after the overlay, the switch starts from the stored state
    // again; the fields show the tested values, which are saved as they stand.
    setSwitch("connect", false);
    QCOMPARE(input(KT7_FIND(m_walk->driver(), "portField"))->property("text").toString(), port);
    m_walk->driver().tap(KT7_FIND(m_walk->driver(), "saveButton"));
    notified(kConnectSaved, "CommunicationSettings");
    const QString guiFile = gui()->filePath();
    QCOMPARE(KT7Test::iniValueOnDisk(guiFile, "ConnectDisabled"), QByteArray("false"));
    QCOMPARE(KT7Test::iniValueOnDisk(guiFile, "ConnectIp"), QByteArray("127.0.0.1"));
    QCOMPARE(KT7Test::iniValueOnDisk(guiFile, "ConnectPort"), port.toLatin1());
}

void TestWalkCommunication::security()
{
    tapTo("securityButton", "Security");
    QCOMPARE(m_walk->tools().calls("shutdown"), QList<QStringList>());
    m_walk->driver().tap(KT7_FIND(m_walk->driver(), "saveButton"));
    notified(kSecuritySaved, "Home");
    // The restart follows the pause, whatever screen is shown by then.
    QTRY_COMPARE_WITH_TIMEOUT(m_walk->tools().calls("shutdown"), (QList<QStringList>{{"-r", "now"}}), kWait);
    QVERIFY2(m_walk->shot(), qPrintable(m_walk->problem()));
}

void TestWalkCommunication::tapTo(const QString& control, const QString& screen)
{
    QVERIFY2(m_walk->tapTo(control, screen), qPrintable(m_walk->problem()));
}

void TestWalkCommunication::typeInto(const QString& field, const QString& text)
{
    ScreenDriver& driver = m_walk->driver();
    QQuickItem* item = KT7_FIND(driver, field);
    QVERIFY(item);
    const int held = input(item)->property("text").toString().size();
    driver.tap(item);
    QTRY_VERIFY_WITH_TIMEOUT(input(item)->hasActiveFocus(), KT7Test::kStateWaitMs);
    QVERIFY2(driver.erase(held) && driver.type(text), qPrintable(driver.problem()));
    QCOMPARE(input(item)->property("text").toString(), text);
    QVERIFY2(m_walk->shot(), qPrintable(m_walk->problem()));
    driver.tap(KT7_FIND(driver, "confirmButton"));
    QTRY_VERIFY_WITH_TIMEOUT(!driver.find("keyboard"), KT7Test::kStateWaitMs);
}

void TestWalkCommunication::notified(int number, const QString& screen, QString* information)
{
    QVERIFY2(m_walk->waitFor("Notification"), qPrintable(m_walk->problem()));
    QCOMPARE(m_walk->parts().controller.getNotificationViewModel()->getId(), number);
    if (information)
        *information = m_walk->parts().controller.getNotificationViewModel()->getInformation();
    QVERIFY2(m_walk->shot(), qPrintable(m_walk->problem()));
    tapTo("closeButton", screen);
}

void TestWalkCommunication::setSwitch(const QString& name, bool checked)
{
    ScreenDriver& driver = m_walk->driver();
    QQuickItem* toggle = KT7_FIND(driver, name + "Switch");
    QVERIFY(toggle);
    if (toggle->property("checked").toBool() != checked) {
        driver.tap(toggle);
        QTRY_COMPARE_WITH_TIMEOUT(toggle->property("checked").toBool(), checked, KT7Test::kStateWaitMs);
    }
    QVERIFY2(m_walk->shot(), qPrintable(m_walk->problem()));
}

// The program makes its own application object.
int main(int argc, char** argv)
{
    TestWalkCommunication test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_walk_communication.moc"
