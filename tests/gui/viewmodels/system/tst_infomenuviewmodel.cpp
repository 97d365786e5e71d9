/*
 * Tests InfoMenuViewModel on a started SystemRig whose device id, name and serial number are
 * written into the settings before start. The system settings' address source is replaced by a
 * lambda that returns m_address and counts each call, so a test can change the address and see how
 * many times it was looked up. Each test connects its spies first and calls init itself; the texts
 * are read once at init, while the address is refreshed by a timer that deinit stops. Without
 * services the refresh stops on its own and every text stays empty.
 */
#include <QSignalSpy>
#include <QtTest>

#include "common/settings_system.h"
#include "gui/viewmodels/system/infomenuviewmodel.h"
#include "tests/gui/viewmodels/system/systemrig.h"
#include "tests/support/statewait.h"

using KT7Test::SystemRig;

class TestInfoMenuViewModel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void textsFromTheSettingsFiles();
    void addressAppearsWithinTheRefresh();
    void addressIsSentEverySecond();
    void textsChangedWhileShownShowOnTheNextEntry();
    void withoutServicesTextsStayEmptyAndRefreshStops();

private:
    // The system settings of the rig's services, where the address source is set.
    SettingsSystem* system() { return m_rig->services->settings()->settingsSystem(); }

    std::unique_ptr<SystemRig> m_rig;
    std::unique_ptr<InfoMenuViewModel> m_model;
    QString m_address;
    // How often the screen asked for the address.
    int m_addressQueries = 0;
};

void TestInfoMenuViewModel::init()
{
    m_rig = std::make_unique<SystemRig>();
    // Edited before start, so the started services load these values.
    QVERIFY(m_rig->bench.editSettings([](KT7Settings& settings) {
        settings.settingsDevice()->setDeviceId(QStringLiteral("ID-4711"));
        settings.settingsDevice()->setDeviceName(QStringLiteral("Lab 3 reader"));
        settings.settingsDevice()->setSerialNo(QStringLiteral("SN-000815"));
    }));
    QVERIFY(m_rig->start());
    m_address.clear();
    m_addressQueries = 0;
    // Captures this: setting m_address changes what the next refresh reads.
    system()->setAddressSource([this] {
        ++m_addressQueries;
        return m_address;
    });
    // Made without init, so each test can attach spies before entering.
    m_model = std::make_unique<InfoMenuViewModel>();
}

void TestInfoMenuViewModel::cleanup()
{
    // The model goes before the rig whose services it used.
    m_model.reset();
    m_rig.reset();
}

void TestInfoMenuViewModel::textsFromTheSettingsFiles()
{
    // Set before init, so the address is there at entry.
    m_address = QStringLiteral("10.0.0.17");
    QSignalSpy addresses(m_model.get(), &InfoMenuViewModel::ipAddressChanged);
    m_model->init(m_rig->context.get());
    const SettingsDevice* device = m_rig->device();
    // The order of the screen's rows.
    const QStringList shown{m_model->getIpAddress(), m_model->getDeviceName(), m_model->getDeviceId(),
                            m_model->getSerialNo(), m_model->getIswId(), m_model->getIswVersion(),
                            m_model->getLanguageVersion(), m_model->getOsVer()};
    const QStringList expected{QStringLiteral("10.0.0.17"), QStringLiteral("Lab 3 reader"), QStringLiteral("ID-4711"),
                               QStringLiteral("SN-000815"), m_rig->bench.startArguments().moduleId,
                               m_rig->bench.startArguments().version, device->languageVersion(),
                               system()->linuxVersion()};
    QCOMPARE(shown, expected);
    QCOMPARE(m_model->property("serialNo").toString(), QStringLiteral("SN-000815"));
    QCOMPARE(m_model->property("ipAddress").toString(), QStringLiteral("10.0.0.17"));
    // Stored for the screen that is made next, without signals.
    QCOMPARE(addresses.count(), 0);
    // Refreshing runs from init until deinit.
    QVERIFY(m_model->isRefreshing());
    m_model->deinit();
    QVERIFY(!m_model->isRefreshing());
}

void TestInfoMenuViewModel::addressAppearsWithinTheRefresh()
{
    m_model->init(m_rig->context.get());
    // No address at entry gives an empty text.
    QCOMPARE(m_model->getIpAddress(), QString());
    QSignalSpy addresses(m_model.get(), &InfoMenuViewModel::ipAddressChanged);
    const int queriesBefore = m_addressQueries;
    m_address = QStringLiteral("192.168.3.11");
    QVERIFY(addresses.wait(KT7Test::kStateWaitMs));
    QCOMPARE(addresses.last().first().toString(), QStringLiteral("192.168.3.11"));
    QCOMPARE(m_model->getIpAddress(), QStringLiteral("192.168.3.11"));
    // Within one refresh: the first look after the cable came shows it.
    QCOMPARE(m_addressQueries, queriesBefore + 1);
    m_address.clear();
    // An address that goes away is sent as empty text.
    QVERIFY(addresses.wait(KT7Test::kStateWaitMs));
    QCOMPARE(m_model->getIpAddress(), QString());
    m_model->deinit();
}

void TestInfoMenuViewModel::addressIsSentEverySecond()
{
    m_address = QStringLiteral("10.1.1.1");
    m_model->init(m_rig->context.get());
    QSignalSpy addresses(m_model.get(), &InfoMenuViewModel::ipAddressChanged);
    // The same address is sent again on each refresh, even though it has not changed.
    QTRY_VERIFY_WITH_TIMEOUT(addresses.count() >= 3, KT7Test::kStateWaitMs);
    for (const QList<QVariant>& sent : addresses)
        QCOMPARE(sent.first().toString(), QStringLiteral("10.1.1.1"));
    m_model->deinit();
    const int atLeaving = addresses.count();
    // Two refresh periods plus 500 ms after deinit pass without a single emission.
    QTest::qWait(2 * InfoMenuViewModel::refreshMs + 500); // short: nothing may come
    QCOMPARE(addresses.count(), atLeaving);
}

void TestInfoMenuViewModel::textsChangedWhileShownShowOnTheNextEntry()
{
    m_model->init(m_rig->context.get());
    m_rig->device()->setSerialNo(QStringLiteral("SN-NEW"));
    QSignalSpy addresses(m_model.get(), &InfoMenuViewModel::ipAddressChanged);
    // A refresh has run, yet the serial number keeps the value read at init.
    QVERIFY(addresses.wait(KT7Test::kStateWaitMs));
    QCOMPARE(m_model->getSerialNo(), QStringLiteral("SN-000815"));
    m_model->deinit();
    // Only a new entry reads the settings again.
    m_model->init(m_rig->context.get());
    QCOMPARE(m_model->getSerialNo(), QStringLiteral("SN-NEW"));
    m_model->deinit();
}

void TestInfoMenuViewModel::withoutServicesTextsStayEmptyAndRefreshStops()
{
    KT7Test::StubContext noServices;
    QSignalSpy addresses(m_model.get(), &InfoMenuViewModel::ipAddressChanged);
    m_model->init(&noServices);
    QVERIFY(m_model->isRefreshing());
    // Without services the refresh is running after init and stops by itself, never sending an
    // address.
    QTRY_VERIFY_WITH_TIMEOUT(!m_model->isRefreshing(), KT7Test::kStateWaitMs);
    QCOMPARE(addresses.count(), 0);
    const QStringList shown{m_model->getIpAddress(), m_model->getDeviceName(), m_model->getDeviceId(),
                            m_model->getSerialNo(), m_model->getIswId(), m_model->getIswVersion(),
                            m_model->getLanguageVersion(), m_model->getOsVer()};
    // All eight texts are empty.
    QCOMPARE(shown.join(QString()), QString());
    m_model->deinit();
}

QTEST_MAIN(TestInfoMenuViewModel)
#include "tst_infomenuviewmodel.moc"
