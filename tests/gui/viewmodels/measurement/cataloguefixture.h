#ifndef KT7TEST_CATALOGUEFIXTURE_H
#define KT7TEST_CATALOGUEFIXTURE_H

#include <memory>

#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>

#include "common/eventlogmsghandler.h"
#include "common/kt7settings.h"
#include "common/notificationhandler.h"
#include "common/settingsdevice.h"
#include "datahandling/database/databaseeventlog.h"
#include "datahandling/database/databasemethod.h"
#include "datahandling/model/datamodel.h"
#include "servicecollection/servicecollection.h"
#include "tests/support/methodfile/methodfile.h"
#include "tests/support/resultfixture/resultfixture.h"
#include "tests/support/scpibench/scpibench.h"

namespace KT7Test {

// The texts of a role, row by row.
inline QStringList column(const QAbstractItemModel* model, int role)
{
    QStringList values;
    for (int row = 0; row < model->rowCount(); ++row)
        values << model->data(model->index(row, 0), role).toString();
    return values;
}

// The installed tests behind the screens: a running service collection whose
// method database holds at most MaxMethods rows, the data model and the
// stand-in workflow, joined by a context; raised notifications go to the
// event log as the application context links them.
struct CatalogueFixture
{
    static constexpr int MaxMethods = 12;

    CatalogueFixture()
        : bench([](ScpiBench& b) {
            b.bench().editSettings([](KT7Settings& settings) { settings.settingsDevice()->setMethodMaxCount(MaxMethods); });
        })
    {
        // The screen controller registers it for the screens' signals.
        qRegisterMetaType<Global::NotificationType>("Global::NotificationType");
        if (!bench.isValid())
            return;
        context = std::make_unique<ServiceContext>(&bench.services(), &bench.workflow(), nullptr, &model);
        QObject::connect(bench.services().notificationHandler(), &NotificationHandler::logNotification,
                         bench.services().eventLogMsgHandler(), &EventLogMsgHandler::guiNotificationtoEventLog);
        valid = true;
    }

    DataBaseMethod& methods() { return *bench.services().databaseMethod(); }
    QSqlDatabase methodConnection() { return QSqlDatabase::database(QStringLiteral("METHOD"), false); }
    // Empties the method database and stores the rows.
    bool seed(const QList<MethodRow>& rows)
    {
        return methods().deleteAllMethodsFromDb() && storeMethods(methods(), methodConnection(), rows);
    }
    bool stored(const QString& product, const QString& lot)
    {
        Method method;
        return methods().methodFromDb(lot, product, method);
    }
    // Event-log rows of the notification number.
    int logged(int number)
    {
        QSqlQuery query(QSqlDatabase::database(bench.services().databaseEventLog()->connectionName()));
        query.prepare(QStringLiteral("SELECT COUNT(*) FROM eventlog WHERE number = :number"));
        query.bindValue(QStringLiteral(":number"), number);
        return query.exec() && query.next() ? query.value(0).toInt() : -1;
    }
    // The notification type of a showNotification argument.
    static int typeOf(const QVariant& type) { return int(qvariant_cast<Global::NotificationType>(type)); }

    ScpiBench bench;
    DataModel model;
    std::unique_ptr<ServiceContext> context;
    bool valid = false;
};

// One viewmodel of the catalogue per test case over a fixture shared by
// the cases: start() in initTestCase, renew() in init, end() in cleanup.
template <class ViewModel>
struct CatalogueCase
{
    bool start()
    {
        fixture = std::make_unique<CatalogueFixture>();
        return fixture->valid;
    }
    // The method database seeded afresh and a new viewmodel, opened when asked.
    bool renew(const QList<MethodRow>& rows, bool open)
    {
        if (!fixture->seed(rows))
            return false;
        viewModel = std::make_unique<ViewModel>();
        if (open)
            viewModel->init(fixture->context.get());
        return true;
    }
    // The viewmodel gone, the database taking deletions again.
    void end()
    {
        viewModel.reset();
        dropRefusal(fixture->methodConnection());
    }

    std::unique_ptr<CatalogueFixture> fixture;
    std::unique_ptr<ViewModel> viewModel;
};

} // namespace KT7Test

#endif // KT7TEST_CATALOGUEFIXTURE_H
