#ifndef KT7TEST_SYSTEMRIG_H
#define KT7TEST_SYSTEMRIG_H

#include <memory>

#include <QDir>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>
#include <QVariantList>

#include "common/eventlogmsghandler.h"
#include "common/notificationhandler.h"
#include "common/kt7settings.h"
#include "common/settingsdevice.h"
#include "servicecollection/servicecollection.h"
#include "tests/support/dongleplug.h"
#include "tests/support/servicebench/fakeinstrumentdevices.h"
#include "tests/support/servicebench/servicebench.h"
#include "tests/support/stubcontext.h"

namespace KT7Test {

// The system screens' back end: a service collection on a sysroot with the
// instrument's devices as fakes, its notifications written to the event
// log as the business logic wires them, behind a context.
struct SystemRig
{
    ServiceBench bench;
    std::unique_ptr<FakeInstrumentDevices> devices;
    std::unique_ptr<DonglePlug> plug;
    std::unique_ptr<ServiceCollection> services;
    std::unique_ptr<StubContext> context;

    // withDongle false: the dongle is out of its socket before the start.
    // dongleWaitMs: the least pause between two readings, when not the program's.
    bool start(bool withDongle = true, unsigned long dongleWaitMs = 0)
    {
        if (!bench.isValid())
            return false;
        devices = std::make_unique<FakeInstrumentDevices>(bench.root());
        if (!devices->isValid())
            return false;
        plug = std::make_unique<DonglePlug>(bench.root(), devices->dongleLayer());
        if (!withDongle)
            plug->unplug();
        Services::DeviceLayers layers = devices->layers();
        if (dongleWaitMs > 0)
            layers.dongleMinimumWaitMs = dongleWaitMs;
        services = bench.create(layers);
        if (!bench.init(*services))
            return false;
        QObject::connect(services->notificationHandler(), &NotificationHandler::logNotification,
                         services->eventLogMsgHandler(), &EventLogMsgHandler::guiNotificationtoEventLog);
        context = std::make_unique<StubContext>(services.get());
        return true;
    }

    SettingsDevice* device() { return services->settings()->settingsDevice(); }
    QString eventLogFile() { return QDir(device()->getEventLogPath()).filePath(QStringLiteral("logevent.db")); }
    // The event numbers in the order they were written.
    QVariantList eventNumbers() { return column(eventLogFile(), QStringLiteral("SELECT number FROM eventlog ORDER BY id")); }

    // The first column of a statement on a database file, through a connection of its own.
    static QVariantList column(const QString& file, const QString& statement)
    {
        QVariantList values;
        const QString name = QUuid::createUuid().toString();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(file);
            QSqlQuery query(db);
            if (db.open() && query.exec(statement)) {
                while (query.next())
                    values << query.value(0);
            } else {
                values << QStringLiteral("failed: ") + statement;
            }
        }
        QSqlDatabase::removeDatabase(name);
        return values;
    }
};

} // namespace KT7Test

#endif // KT7TEST_SYSTEMRIG_H
