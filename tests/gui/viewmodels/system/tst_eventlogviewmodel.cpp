/*
 * Tests the event log screen's viewmodel against a real event log table that init fills with 250
 * entries, one minute apart, before each test. Each test builds an EventLogViewModel, calls init
 * with the screen context, then checks the list model, the notifications, the back signal and the
 * table itself. Cells are read by role name through cell, so the tests rely on the role table
 * checked in listsNewestDisplayCount. Several tests show that the list and the date format are
 * taken at init: changes made later show only after deinit and a new init.
 */
#include <QtTest>

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>

#include "common/guisettings.h"
#include "datahandling/database/databaseeventlog.h"
#include "gui/viewmodels/system/eventlogsqlmodel.h"
#include "gui/viewmodels/system/eventlogviewmodel.h"
#include "servicecollection/servicecollection.h"
#include "tests/support/resultfixture/resultfixture.h"
#include "tests/support/screencontext/screencontexttest.h"

using KT7Test::ScreenContext;

namespace {

// Time of entry row 0; entry n lies n minutes later.
const QDateTime kFirst(QDate(2026, 3, 1), QTime(8, 0, 0));

// Gives the text the table stores for entry row, e.g. row 249 is 249 minutes after 08:00, so
// "2026-03-01 12:09:00".
QString stamp(int row)
{
    return kFirst.addSecs(60 * row).toString("yyyy-MM-dd HH:mm:ss");
}

// Looks up the role number by its name; an unknown name yields key 0, which is Qt::DisplayRole.
QVariant cell(EventLogSqlModel* list, int row, const char* role)
{
    return list->data(list->index(row, 0), list->roleNames().key(role));
}

} // namespace

class TestEventLogViewModel : public KT7Test::ScreenContextTest
{
    Q_OBJECT
private slots:
    void init();
    void listsNewestDisplayCount();
    void deleteLeavesItsOwnEntry();
    void refusedDeleteKeepsRows();
    void rowShownInFull_data();
    void rowShownInFull();
    void dateFormatAtNextEntry();
    void saveOpensExport();
    void withoutServices();

private:
    // Uses the collection's own event log connection, so the test's writes and counts reach the
    // database the viewmodel lists.
    QSqlDatabase logConnection()
    {
        return QSqlDatabase::database(context().collection().databaseEventLog()->connectionName());
    }
    // rows entries, the oldest first, written out of order of their times.
    void fill(int rows)
    {
        QSqlDatabase db = logConnection();
        // One transaction, so all rows are committed together.
        QVERIFY(db.transaction());
        QSqlQuery insert(db);
        QVERIFY(insert.prepare("INSERT INTO eventlog (datetime, type, number, action, message, info, user) "
                               "VALUES (?, 0, ?, ?, ?, ?, ?)"));
        for (int i = 0; i < rows; ++i) {
            // Scrambles the write order: i = 0, 1, 2 write rows 0, 7, 14, and i = 36 wraps to 252
            // % 250 = 2. With rows 0 the loop does not run, so there is no modulo by zero.
            const int row = (i * 7) % rows;
            insert.addBindValue(stamp(row));
            // Numbers run 4000 to 4249, info is set only on odd rows, and users cycle user0,
            // user1, user2.
            insert.addBindValue(4000 + row);
            insert.addBindValue(QString("Action %1").arg(row));
            insert.addBindValue(QString("message %1").arg(row));
            insert.addBindValue(row % 2 ? QString("info %1").arg(row) : QString());
            insert.addBindValue(QString("user%1").arg(row % 3));
            QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
        }
        QVERIFY(db.commit());
    }
    // Counts the table directly, independent of the list model.
    int rowCount() { return KT7Test::scalar(logConnection(), "SELECT COUNT(*) FROM eventlog").toInt(); }
};

void TestEventLogViewModel::init()
{
    KT7Test::ScreenContextTest::init();
    // Drops a trigger of that name if one is left, so it cannot block the writes that follow.
    QVERIFY(KT7Test::exec(logConnection(), "DROP TRIGGER IF EXISTS refuse"));
    // 250 with 7 prime to it: every row once.
    fill(250);
}

void TestEventLogViewModel::listsNewestDisplayCount()
{
    EventLogViewModel viewModel;
    viewModel.init(&context());
    EventLogSqlModel* list = viewModel.getEventLogList();
    // Of the 250 entries only the newest 200 are listed.
    QCOMPARE(list->rowCount(), 200);
    const QHash<int, QByteArray> roles = list->roleNames();
    QCOMPARE(roles, (QHash<int, QByteArray>{
                        {257, "datetime"}, {258, "action"}, {259, "user"}, {260, "number"}, {261, "info"}}));
    // Newest first: list row r holds entry 249 - r.
    for (int row = 0; row < 200; ++row)
        QCOMPARE(cell(list, row, "datetime").toString(), stamp(249 - row));
    // The action role joins the action and the message with a space.
    QCOMPARE(cell(list, 0, "action").toString(), QStringLiteral("Action 249 message 249"));
    QCOMPARE(cell(list, 0, "user").toString(), QStringLiteral("user0"));
    QCOMPARE(cell(list, 0, "number").toInt(), 4249);
    QCOMPARE(cell(list, 0, "info").toString(), QStringLiteral("info 249"));
    // Role 256 gives nothing: the named roles start at 257.
    QVERIFY(!list->data(list->index(0, 0), 256).isValid());
    QCOMPARE(list->data(list->index(0, 2), Qt::DisplayRole).toString(), QStringLiteral("user0"));

    // Entries written meanwhile show at the next entry.
    QSqlQuery(logConnection()).exec("DELETE FROM eventlog WHERE number > 4100");
    QCOMPARE(list->rowCount(), 200);
    viewModel.deinit();
    viewModel.init(&context());
    QCOMPARE(list->rowCount(), 101);
}

// Deleting clears the whole table and then writes one entry of its own, 3005; the notification
// comes before back.
void TestEventLogViewModel::deleteLeavesItsOwnEntry()
{
    EventLogViewModel viewModel;
    viewModel.init(&context());
    QSignalSpy shown(&viewModel, &EventLogViewModel::showNotification);
    QSignalSpy back(&viewModel, &EventLogViewModel::back);
    QList<QByteArray> order;
    connect(&viewModel, &EventLogViewModel::showNotification, this, [&order] { order << "shown"; });
    connect(&viewModel, &EventLogViewModel::back, this, [&order] { order << "back"; });
    viewModel.deleteSelected();

    QCOMPARE(order, (QList<QByteArray>{"shown", "back"}));
    QCOMPARE(shown.first().at(0).value<Global::NotificationType>(), Global::SUCCESSTYPE);
    QCOMPARE(shown.first().at(1).toInt(), 3005);
    QCOMPARE(shown.first().at(2).toString(), QStringLiteral("Event log \n deleted successfully"));
    const QList<KT7Test::EventLogEntry> rows = context().eventLog();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().number, 3005);
    // The log keeps the notification's text with the newline turned into a space, hence the two
    // spaces.
    QCOMPARE(rows.first().action, QStringLiteral("Event log  deleted successfully"));
    QCOMPARE(back.count(), 1);
}

void TestEventLogViewModel::refusedDeleteKeepsRows()
{
    // Blocks DELETE on the table while inserts still work, so the error entry can be written.
    QVERIFY(KT7Test::refuse(logConnection(), "DELETE", "eventlog"));
    EventLogViewModel viewModel;
    viewModel.init(&context());
    QSignalSpy shown(&viewModel, &EventLogViewModel::showNotification);
    QSignalSpy back(&viewModel, &EventLogViewModel::back);
    viewModel.deleteSelected();
    // Dropped at once, before the checks, so a failing check cannot leave the refusal in place.
    QVERIFY(KT7Test::dropRefusal(logConnection()));

    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.first().at(0).value<Global::NotificationType>(), Global::ATTENTION);
    QCOMPARE(shown.first().at(1).toInt(), 2026);
    QCOMPARE(shown.first().at(2).toString(), QStringLiteral("Event log delete error."));
    QCOMPARE(back.count(), 1);
    // All 250 entries stay, plus the error entry 2026.
    QCOMPARE(rowCount(), 251);
    QCOMPARE(context().eventLog().last().number, 2026);
}

void TestEventLogViewModel::rowShownInFull_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("description");
    // Row 0 is entry 249, which is odd and has info; row 1 is entry 248, which has none, yet the
    // joining space stays at the end.
    QTest::newRow("with info") << 0 << "Action 249 message 249 info 249";
    QTest::newRow("empty info") << 1 << "Action 248 message 248 ";
}

void TestEventLogViewModel::rowShownInFull()
{
    QFETCH(int, row);
    QFETCH(QString, description);
    EventLogViewModel viewModel;
    viewModel.init(&context());
    EventLogSqlModel* list = viewModel.getEventLogList();
    QSignalSpy shown(&viewModel, &EventLogViewModel::showNotification);
    const int logged = rowCount();
    // Passes the five cells just as the list gives them.
    viewModel.showSelectedRow(cell(list, row, "datetime"), cell(list, row, "user"), cell(list, row, "action"),
                              cell(list, row, "number"), cell(list, row, "info"));
    QCOMPARE(shown.count(), 1);
    const QList<QVariant> args = shown.first();
    QCOMPARE(args.at(0).value<Global::NotificationType>(), Global::INFOTYPE);
    // E.g. row 1 gives 4248, and its user is user2 because 248 % 3 = 2.
    QCOMPARE(args.at(1).toInt(), 4249 - row);
    QCOMPARE(args.at(2).toString(), stamp(249 - row));
    QCOMPARE(args.at(3).toString(), description);
    QCOMPARE(args.at(4).toString(), QString("user%1").arg((249 - row) % 3));
    // Showing a row writes nothing to the log.
    QCOMPARE(rowCount(), logged);
}

void TestEventLogViewModel::dateFormatAtNextEntry()
{
    EventLogViewModel viewModel;
    // Spy made before init, so an emission during init would be counted too.
    QSignalSpy changed(&viewModel, &EventLogViewModel::dateFormatChanged);
    viewModel.init(&context());
    QCOMPARE(viewModel.getDateFormat(), QStringLiteral("yyyy-MM-dd"));
    // The date is shown in the chosen format and the time on its own line.
    QCOMPARE(viewModel.rowDateTime("2026-03-04 17:05:09"), QStringLiteral("2026-03-04\n17:05:09"));

    context().gui().setDateFormat("dd.MM.yyyy");
    // The new format is not taken while the screen is open.
    QCOMPARE(viewModel.getDateFormat(), QStringLiteral("yyyy-MM-dd"));
    viewModel.deinit();
    viewModel.init(&context());
    QCOMPARE(viewModel.getDateFormat(), QStringLiteral("dd.MM.yyyy"));
    QCOMPARE(viewModel.rowDateTime("2026-03-04 17:05:09"), QStringLiteral("04.03.2026\n17:05:09"));
    // A text that is no stored date and time shows as it is.
    QCOMPARE(viewModel.rowDateTime("yesterday"), QStringLiteral("yesterday"));
    // Neither the init nor the change ever emits dateFormatChanged.
    QCOMPARE(changed.count(), 0);
}

void TestEventLogViewModel::saveOpensExport()
{
    EventLogViewModel viewModel;
    viewModel.init(&context());
    QSignalSpy exportSpy(&viewModel, &EventLogViewModel::openExport);
    viewModel.saveEventlog();
    QCOMPARE(exportSpy.count(), 1);
    // One request with the argument 1.
    QCOMPARE(exportSpy.first().at(0).toInt(), 1);
}

void TestEventLogViewModel::withoutServices()
{
    // A context without services: the list stays empty, deleting emits nothing, and the fixture's
    // table keeps its 250 rows.
    KT7Test::StubContext bare;
    EventLogViewModel viewModel;
    QSignalSpy shown(&viewModel, &EventLogViewModel::showNotification);
    QSignalSpy back(&viewModel, &EventLogViewModel::back);
    viewModel.init(&bare);
    viewModel.deleteSelected();
    QCOMPARE(viewModel.getEventLogList()->rowCount(), 0);
    QCOMPARE(shown.count() + back.count(), 0);
    QCOMPARE(rowCount(), 250);
}

QTEST_MAIN(TestEventLogViewModel)
#include "tst_eventlogviewmodel.moc"
