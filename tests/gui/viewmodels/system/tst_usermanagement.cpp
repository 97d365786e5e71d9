/*
 * Tests the user-management screens: the review model that lists accounts, selects them and
 * deletes them, and the edit model that inserts and updates accounts. Each case begins from a user
 * database reset by init and a GUI context whose current role decides what the screens may change.
 * Cases drive the models and then check their effects on the stored logins, on GUI settings, on
 * the event-listener watchdog, on the emitted notifications and on the event log. Helpers open a
 * separate SQLite connection on the user file to clear rows or add triggers that make the database
 * refuse writes. The last case gathers every log, the event-log export and every model property,
 * and checks that no test password appears in any of them.
 */
#include <QtTest>

#include <QMetaProperty>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QUuid>

#include <memory>

#include "common/guisettings.h"
#include "common/kt7settings.h"
#include "common/settingsdevice.h"
#include "common/user.h"
#include "datahandling/database/databaseeventlog.h"
#include "datahandling/database/databaseuser.h"
#include "gui/shell/eventlistenerfilter.h"
#include "gui/viewmodels/system/edituserviewmodel.h"
#include "gui/viewmodels/system/reviewuserviewmodel.h"
#include "gui/viewmodels/system/userlistmodel.h"
#include "servicecollection/servicecollection.h"
#include "tests/support/logcapture.h"
#include "tests/support/programlogcapture.h"
#include "tests/support/resultfixture/resultfixture.h"
#include "tests/support/screencontext/screencontexttest.h"

using KT7Test::ScreenContext;

namespace {

// Passwords of the two seeded accounts and the one given to inserts and updates.
// noPasswordAnywhere searches all output for each of them, so they must be strings that cannot
// turn up by chance.
const QString kAnnaPassword = QStringLiteral("Anna-Secret-71");
const QString kBenPassword = QStringLiteral("Ben-Secret-82");
const QString kNewPassword = QStringLiteral("Fresh-Secret-93");
// Role names as stored in the database and as set on the GUI context, where they decide what the
// screens allow.
const QString kLab = QStringLiteral("Lab user");
const QString kAdministrator = QStringLiteral("Administrator");

// Lists every password used, so that the final check covers each one.
QStringList secrets()
{
    return {kAnnaPassword, kBenPassword, kNewPassword};
}

// A statement on the user file through a connection of its own.
bool onUserFile(ScreenContext& context, const std::function<bool(QSqlDatabase)>& work)
{
    const QString name = QUuid::createUuid().toString();
    bool done = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(context.collection().settings()->settingsDevice()->userDbPath());
        done = db.open() && work(db);
    }
    QSqlDatabase::removeDatabase(name);
    return done;
}

// Reads the user id of each row in display order. Callers compare the whole list, so order matters
// as well as content.
QStringList shownIds(ReviewUserViewModel& model)
{
    QStringList ids;
    UserListModel* list = model.getUserList();
    for (int row = 0; row < list->rowCount(); ++row)
        ids << list->data(list->index(row), UserListModel::UserIdRole).toString();
    return ids;
}

} // namespace

// ScreenContextTest supplies context(), which holds the service collection, the GUI settings and a
// recorded event log.
class TestUserManagement : public KT7Test::ScreenContextTest
{
    Q_OBJECT
private slots:
    void init();
    void listShowsAccountsWithoutPasswords();
    void selectionFlags();
    void switchReachesSettingsOnLeaving();
    void deleteSelected_data();
    void deleteSelected();
    void addUser_data();
    void addUser();
    void fullUserList();
    void changeUser_data();
    void changeUser();
    void withoutServices();
    // Last: the captures cover every case before it.
    void noPasswordAnywhere();

private:
    // Creates the log captures that noPasswordAnywhere reads later. It also creates the
    // EventListenerFilter instance, parented to an owned QObject, so later calls to instance()
    // with no argument return it.
    void prepare(ScreenContext&) override
    {
        m_log = std::make_unique<KT7Test::LogCapture>();
        m_programLog = std::make_unique<KT7Test::ProgramLogCapture>();
        m_watchdogOwner = std::make_unique<QObject>();
        QVERIFY(EventListenerFilter::instance(m_watchdogOwner.get()));
    }
    DataBaseUser& users() { return *context().collection().databaseUser(); }
    // checkLogin also reports the stored role through its last argument; this helper discards it
    // and keeps only whether the login succeeds.
    bool logsIn(const QString& user, const QString& password)
    {
        QString role;
        return users().checkLogin(user, password, role);
    }
    void enter(ReviewUserViewModel& review) { review.init(&context()); }
    // Each call replaces m_editor, which destroys the previous editor. Properties are set before
    // init because init acts on them: in fullUserList, insert mode at init checks the user count
    // and edit mode does not.
    EditUserViewModel* editor(const QString& userId, const QString& role, bool editMode)
    {
        m_editor = std::make_unique<EditUserViewModel>();
        m_editor->setUserId(userId);
        m_editor->setRole(role);
        m_editor->setPwd(QString());
        m_editor->setEditMode(editMode);
        m_editor->init(&context());
        return m_editor.get();
    }

    // Collects Qt messages by type, for the password search.
    std::unique_ptr<KT7Test::LogCapture> m_log;
    // Collects program log lines by severity name, for the password search.
    std::unique_ptr<KT7Test::ProgramLogCapture> m_programLog;
    // Owns the watchdog singleton created in prepare.
    std::unique_ptr<QObject> m_watchdogOwner;
    // Keeps the editor alive after editor() returns, so the returned pointer stays valid until the
    // next call.
    std::unique_ptr<EditUserViewModel> m_editor;
};

// Every case starts with ADMIN, anna (lab user) and ben (administrator).
void TestUserManagement::init()
{
    // The base init runs first so that context() is ready before the user file is touched.
    KT7Test::ScreenContextTest::init();
    // Drops the triggers that a refused changeUser row installs, in case that row stopped before
    // removing them. Then it deletes every account except ADMIN, so each case sees exactly three
    // users.
    QVERIFY(onUserFile(context(), [](QSqlDatabase db) {
        return KT7Test::exec(db, "DROP TRIGGER IF EXISTS refuse") && KT7Test::exec(db, "DROP TRIGGER IF EXISTS refuseupdate")
               && KT7Test::exec(db, "DELETE FROM userlist WHERE userid <> 'ADMIN'");
    }));
    // anna and ben are inserted after ADMIN; the list tests expect this order.
    QVERIFY(users().insertUserToDb(User("anna", kLab, false, nullptr), kAnnaPassword));
    QVERIFY(users().insertUserToDb(User("ben", kAdministrator, false, nullptr), kBenPassword));
    // An administrator is signed in unless a case says otherwise.
    context().gui().setCurrentRole(kAdministrator);
}

// The list must expose only an id, a role and the User object itself. That is why the role table
// is checked to have exactly three entries.
void TestUserManagement::listShowsAccountsWithoutPasswords()
{
    ReviewUserViewModel review;
    enter(review);
    QCOMPARE(shownIds(review), (QStringList{"ADMIN", "anna", "ben"}));
    UserListModel* list = review.getUserList();
    const QHash<int, QByteArray> roles = list->roleNames();
    QCOMPARE(roles.value(257), QByteArray("userId"));
    QCOMPARE(roles.value(258), QByteArray("userRole"));
    QCOMPARE(roles.value(260), QByteArray("object"));
    QCOMPARE(roles.size(), 3);
    // Row 1 is anna, so role 258 gives her role; row 2's object is ben's User.
    QCOMPARE(list->data(list->index(1), 258).toString(), kLab);
    QCOMPARE(qvariant_cast<QObject*>(list->data(list->index(2), 260))->property("userId").toString(),
             QStringLiteral("ben"));
    // Row 3 is past the end of the list, so data returns an invalid QVariant rather than a stale
    // item.
    QVERIFY(!list->data(list->index(3), 257).isValid());

    // Entered again: read afresh, the old items gone.
    QVERIFY(users().insertUserToDb(User("cara", kLab, false, nullptr), ""));
    review.deinit();
    enter(review);
    QCOMPARE(shownIds(review), (QStringList{"ADMIN", "anna", "ben", "cara"}));
}

// The test reuses the same list pointer after re-entering, which shows that getUserList returns
// the same model object across deinit and init.
void TestUserManagement::selectionFlags()
{
    ReviewUserViewModel review;
    enter(review);
    UserListModel* list = review.getUserList();
    QSignalSpy all(list, &UserListModel::selectedAllChanged);
    QList<User*> items;
    for (int row = 0; row < list->rowCount(); ++row)
        items << qobject_cast<User*>(qvariant_cast<QObject*>(list->data(list->index(row), 260)));
    QCOMPARE(items.size(), 3);
    QVERIFY(list->selectedNone());

    items[0]->setSelected(true);
    items[1]->setSelected(true);
    QVERIFY(!list->getSelectedAll());
    QVERIFY(!list->selectedNone());
    items[2]->setSelected(true);
    QVERIFY(list->getSelectedAll());
    // Only the change to all-selected emitted selectedAllChanged; selecting the first two items
    // did not.
    QCOMPARE(all.count(), 1);
    items[1]->setSelected(false);
    QVERIFY(!list->getSelectedAll());
    QVERIFY(!list->selectedNone());
    // Selected items come back in row order: rows 0 and 2.
    QCOMPARE(list->getSelectedItems(), (QList<User*>{items[0], items[2]}));
    items[0]->setSelected(false);
    items[2]->setSelected(false);
    QVERIFY(list->selectedNone());

    list->selectAll();
    QVERIFY(list->getSelectedAll() && !list->selectedNone());
    QCOMPARE(list->getSelectedItems().size(), 3);
    list->unSelectAll();
    QVERIFY(!list->getSelectedAll() && list->selectedNone());
    QVERIFY(list->getSelectedItems().isEmpty());

    // A new entry starts unselected, whatever the last one left.
    list->selectAll();
    review.deinit();
    enter(review);
    QVERIFY(!list->getSelectedAll() && list->selectedNone());
}

// setUacActive only stages a value on the view model. GUI settings and the watchdog's log-off
// limit change only when deinit runs: 15 with UAC on, -1 with UAC off.
void TestUserManagement::switchReachesSettingsOnLeaving()
{
    GuiSettings& gui = context().gui();
    gui.setUserLogOutMode(true);
    gui.setUacActive(true);
    EventListenerFilter* watchdog = EventListenerFilter::instance();
    watchdog->init({-1}, 15, &context());
    QCOMPARE(watchdog->logOffLimit(), 15);

    ReviewUserViewModel review;
    QSignalSpy changed(&review, &ReviewUserViewModel::uacActiveChanged);
    enter(review);
    QVERIFY(review.getUacActive());
    // Setting the same value twice emits twice, so the signal is not limited to actual changes.
    review.setUacActive(0);
    review.setUacActive(0);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.last().at(0).toInt(), 0);
    QVERIFY(gui.isUacActive());
    QCOMPARE(watchdog->logOffLimit(), 15);

    review.deinit();
    QVERIFY(!gui.isUacActive());
    QCOMPARE(watchdog->logOffLimit(), -1);

    enter(review);
    QVERIFY(!review.getUacActive());
    review.setUacActive(1);
    QCOMPARE(changed.last().at(0).toInt(), 1);
    review.deinit();
    QVERIFY(gui.isUacActive());
    QCOMPARE(watchdog->logOffLimit(), 15);
}

// currentAfter is the signed-in user after deleting. Deleting ben, who is signed in, falls back to
// ADMIN with the administrator role. ADMIN stays even when selected. A lab user deletes nothing.
void TestUserManagement::deleteSelected_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QString>("currentAfter");
    QTest::newRow("another user") << kAdministrator << QStringList{"anna"} << QStringList{"ADMIN", "ben"} << "ben";
    QTest::newRow("the logged-in user") << kAdministrator << QStringList{"ben"} << QStringList{"ADMIN", "anna"}
                                        << "ADMIN";
    QTest::newRow("ADMIN with others") << kAdministrator << QStringList{"ADMIN", "anna", "ben"}
                                       << QStringList{"ADMIN"} << "ADMIN";
    QTest::newRow("by a lab user") << kLab << QStringList{"anna", "ben"} << QStringList{"ADMIN", "anna", "ben"}
                                   << "ben";
}

void TestUserManagement::deleteSelected()
{
    QFETCH(QString, role);
    QFETCH(QStringList, selected);
    QFETCH(QStringList, left);
    QFETCH(QString, currentAfter);
    // ben is signed in for every row, so only the second and third rows delete the current user.
    context().gui().setCurrentUser("ben");
    context().gui().setCurrentRole(role);
    ReviewUserViewModel review;
    enter(review);
    QSignalSpy back(&review, &ReviewUserViewModel::back);
    UserListModel* list = review.getUserList();
    for (int row = 0; row < list->rowCount(); ++row) {
        QObject* item = qvariant_cast<QObject*>(list->data(list->index(row), 260));
        // Selection goes through the item's "selected" property, the same path the QML side would
        // use.
        item->setProperty("selected", selected.contains(item->property("userId").toString()));
    }
    review.deleteSelected();

    // back is emitted only when an administrator deleted; a refused delete stays on the screen.
    QCOMPARE(back.count(), role == kAdministrator ? 1 : 0);
    QCOMPARE(context().gui().currentUser(), currentAfter);
    if (currentAfter == "ADMIN")
        QCOMPARE(context().gui().currentRole(), kAdministrator);
    review.deinit();
    // Re-entering reads the database again, so this checks what was actually deleted.
    enter(review);
    QCOMPARE(shownIds(review), left);
}

// shown is the expected notification number: 0 means stored with no notification, and -1 means
// refused without any notification. Ids with blanks, quotes, 40 characters or a leading blank are
// stored as given. Empty ids, ids of blanks only and ids with a tab give 2000 with "Invalid user
// ID". An existing id gives 2024.
void TestUserManagement::addUser_data()
{
    QTest::addColumn<QString>("currentRole");
    QTest::addColumn<QString>("userId");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QString>("information");
    QTest::newRow("plain") << kAdministrator << "cara" << 0 << "";
    QTest::newRow("blank inside") << kAdministrator << "lab 1" << 0 << "";
    QTest::newRow("quote") << kAdministrator << "O'Brien" << 0 << "";
    QTest::newRow("40 characters") << kAdministrator << QString(40, QLatin1Char('z')) << 0 << "";
    QTest::newRow("leading blank kept") << kAdministrator << " dora" << 0 << "";
    QTest::newRow("empty") << kAdministrator << "" << 2000 << "Invalid user ID";
    QTest::newRow("blanks only") << kAdministrator << "   " << 2000 << "Invalid user ID";
    QTest::newRow("a tab") << kAdministrator << "\t" << 2000 << "Invalid user ID";
    QTest::newRow("a tab inside") << kAdministrator << "la\tb" << 2000 << "Invalid user ID";
    QTest::newRow("existing id") << kAdministrator << "anna" << 2024 << "";
    QTest::newRow("existing ADMIN") << kAdministrator << "ADMIN" << 2024 << "";
    QTest::newRow("by a lab user") << kLab << "cara" << -1 << "";
}

void TestUserManagement::addUser()
{
    QFETCH(QString, currentRole);
    QFETCH(QString, userId);
    QFETCH(int, shown);
    QFETCH(QString, information);
    context().gui().setCurrentRole(currentRole);
    // The editor is in insert mode; the new account always gets kLab and kNewPassword.
    EditUserViewModel* edit = editor("", kAdministrator, false);
    QSignalSpy notifications(edit, &EditUserViewModel::showNotification);
    edit->insertUser(userId, kLab, kNewPassword);

    QString role;
    // A successful login with the new password is the proof that the account was stored under
    // exactly this id.
    const bool stored = users().checkLogin(userId, kNewPassword, role);
    if (shown == 0) {
        QCOMPARE(notifications.count(), 0);
        QVERIFY(stored);
        QCOMPARE(role, kLab);
        return;
    }
    QVERIFY(!stored || userId == "anna");
    QCOMPARE(notifications.count(), shown < 0 ? 0 : 1);
    if (shown < 0)
        return;
    // Notification arguments by position: 0 is the type, 1 the number, and 4 the information text.
    QCOMPARE(notifications.first().at(1).toInt(), shown);
    QCOMPARE(notifications.first().at(0).value<Global::NotificationType>(), Global::ATTENTION);
    QCOMPARE(notifications.first().at(4).toString(), information);
    // Each shown notification is also written to the event log with the same number.
    QCOMPARE(context().eventLog().last().number, shown);
    // An existing account stays as it was.
    QVERIFY(logsIn("anna", kAnnaPassword));
    QVERIFY(!logsIn("anna", kNewPassword));
}

void TestUserManagement::fullUserList()
{
    // With the three of every case, 20 (the default maximum).
    for (int i = 3; i < 20; ++i)
        QVERIFY(users().insertUserToDb(User(QString("user%1").arg(i), kLab, false, nullptr), ""));

    EditUserViewModel edit;
    QSignalSpy notifications(&edit, &EditUserViewModel::showNotification);
    QSignalSpy back(&edit, &EditUserViewModel::back);
    edit.setEditMode(false);
    edit.init(&context());
    // Entering insert mode on a full list notifies at once with 2032 and emits back, before any
    // insert is tried.
    QCOMPARE(notifications.count(), 1);
    QCOMPARE(notifications.first().at(1).toInt(), 2032);
    QCOMPARE(notifications.first().at(2).toString(), QStringLiteral("Database full."));
    QCOMPARE(notifications.first().at(3).toString(), QStringLiteral("Delete old data first."));
    QCOMPARE(back.count(), 1);
    QCOMPARE(context().eventLog().last().number, 2032);

    // An insert refused for the count says the same.
    edit.insertUser("late", kLab, "");
    QCOMPARE(notifications.count(), 2);
    QCOMPARE(notifications.last().at(1).toInt(), 2032);

    // Editing still opens.
    edit.deinit();
    edit.setEditMode(true);
    edit.setUserId("anna");
    edit.init(&context());
    // Opening in edit mode adds neither a notification nor a back, so the count check applies only
    // to inserts.
    QCOMPARE(notifications.count(), 2);
    QCOMPARE(back.count(), 1);
}

// For the database-refused row and the lab-user row, anna keeps her original role and password.
// Only an administrator with a working database changes her.
void TestUserManagement::changeUser_data()
{
    QTest::addColumn<QString>("currentRole");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("refusedByDatabase");
    QTest::addColumn<QString>("roleAfter");
    QTest::addColumn<QString>("passwordAfter");
    QTest::newRow("role only") << kAdministrator << kAdministrator << "" << false << kAdministrator << kAnnaPassword;
    QTest::newRow("new password") << kAdministrator << kLab << kNewPassword << false << kLab << kNewPassword;
    QTest::newRow("refused by the database") << kAdministrator << kAdministrator << kNewPassword << true << kLab
                                             << kAnnaPassword;
    QTest::newRow("by a lab user") << kLab << kAdministrator << kNewPassword << false << kLab << kAnnaPassword;
}

void TestUserManagement::changeUser()
{
    QFETCH(QString, currentRole);
    QFETCH(QString, role);
    QFETCH(QString, password);
    QFETCH(bool, refusedByDatabase);
    QFETCH(QString, roleAfter);
    QFETCH(QString, passwordAfter);
    if (refusedByDatabase) {
        // One trigger refuses INSERT and another refuses UPDATE, so updateUser fails whichever
        // statement it uses.
        QVERIFY(onUserFile(context(), [](QSqlDatabase db) { return KT7Test::refuse(db, "INSERT", "userlist"); }));
        QVERIFY(onUserFile(context(), [](QSqlDatabase db) {
            return KT7Test::exec(db, "CREATE TRIGGER refuseupdate BEFORE UPDATE ON userlist "
                                     "BEGIN SELECT RAISE(ABORT, 'refused by test'); END");
        }));
    }
    context().gui().setCurrentRole(currentRole);
    EditUserViewModel* edit = editor("anna", kLab, true);
    QSignalSpy notifications(edit, &EditUserViewModel::showNotification);
    edit->updateUser("anna", role, password);
    if (refusedByDatabase) {
        // The triggers are dropped before any comparison can end the case, so that checkLogin
        // below and later cases work.
        QVERIFY(onUserFile(context(), [](QSqlDatabase db) {
            return KT7Test::exec(db, "DROP TRIGGER refuseupdate") && KT7Test::dropRefusal(db);
        }));
        QCOMPARE(notifications.count(), 1);
        const int number = notifications.first().at(1).toInt();
        // Any number from 2000 to 2999 is accepted. On failure the number is printed.
        QVERIFY2(number >= 2000 && number < 3000, qPrintable(QString::number(number)));
        QCOMPARE(context().eventLog().last().number, number);
    } else {
        QCOMPARE(notifications.count(), 0);
    }
    QString storedRole;
    QVERIFY(users().checkLogin("anna", passwordAfter, storedRole));
    QCOMPARE(storedRole, roleAfter);
    // After a password change, the old password must stop working.
    if (passwordAfter != kAnnaPassword)
        QVERIFY(!logsIn("anna", kAnnaPassword));
}

// With a context that has no services, every call must return quietly: the list stays empty and no
// notification is sent.
void TestUserManagement::withoutServices()
{
    KT7Test::StubContext bare;
    ReviewUserViewModel review;
    review.init(&bare);
    review.deleteSelected();
    review.deinit();
    QCOMPARE(review.getUserList()->rowCount(), 0);
    EditUserViewModel edit;
    QSignalSpy notifications(&edit, &EditUserViewModel::showNotification);
    edit.init(&bare);
    edit.insertUser("x", kLab, "");
    edit.updateUser("x", kLab, "");
    QCOMPARE(notifications.count(), 0);
}

// Inserting eve a second time takes the existing-id path, and updating anna takes the update path;
// both handle the password again.
void TestUserManagement::noPasswordAnywhere()
{
    // One more round of everything that handles a password.
    EditUserViewModel* edit = editor("", kAdministrator, false);
    edit->insertUser("eve", kLab, kNewPassword);
    edit->insertUser("eve", kLab, kNewPassword);
    edit->updateUser("anna", kLab, kNewPassword);
    QVERIFY(logsIn("eve", kNewPassword));
    ReviewUserViewModel review;
    enter(review);

    QStringList written;
    for (QtMsgType type : {QtDebugMsg, QtInfoMsg, QtWarningMsg, QtCriticalMsg})
        written << m_log->messages(type);
    for (const char* severity : {"trace", "debug", "info", "warning", "error", "fatal"})
        written << m_programLog->lines(severity);
    for (const KT7Test::EventLogEntry& row : context().eventLog())
        written << row.action << row.message << row.info << row.user;
    QTemporaryDir dir;
    const QString csv = dir.filePath("eventlog.csv");
    QVERIFY(context().collection().databaseEventLog()->exportEventLog2Csv(csv));
    QFile exported(csv);
    QVERIFY(exported.open(QIODevice::ReadOnly));
    written << QString::fromUtf8(exported.readAll());

    // Every role of every row, every property of the three screens.
    UserListModel* list = review.getUserList();
    for (int row = 0; row < list->rowCount(); ++row) {
        // Roles 0 to 299 cover the roles 257, 258 and 260 as well as any undeclared ones. Object
        // values are expanded into all their properties.
        for (int role = 0; role < 300; ++role) {
            const QVariant value = list->data(list->index(row), role);
            if (QObject* item = qvariant_cast<QObject*>(value)) {
                for (int i = 0; i < item->metaObject()->propertyCount(); ++i)
                    written << item->metaObject()->property(i).read(item).toString();
            } else {
                written << value.toString();
            }
        }
    }
    // Adds the properties of the review model, the editor and the list itself.
    for (QObject* model : std::initializer_list<QObject*>{&review, edit, list}) {
        const QMetaObject* meta = model->metaObject();
        for (int i = 0; i < meta->propertyCount(); ++i)
            written << meta->property(i).read(model).toString();
    }
    for (const QString& text : written) {
        for (const QString& secret : secrets())
            QVERIFY2(!text.contains(secret), qPrintable(text));
    }
}

QTEST_MAIN(TestUserManagement)
#include "tst_usermanagement.moc"
