/*
 * Qt Quick tests for the user management, user editor and event log screens. Each test builds a
 * view model on the shared context, which prepare has seeded with two accounts and an
 * administrator sign-in. It loads the matching QML screen through ScreenKit, either alone or
 * inside the program's window, and drives it with taps, long presses and typing. It then checks
 * the items shown, the signals emitted, the stored settings and the event log, takes screenshots,
 * and requires that kit.warnings() stays empty. Tests that use FullPartition check that a refused
 * save leaves the settings file byte for byte unchanged.
 */
#include <QQuickItem>
#include <QScopeGuard>
#include <QtTest>

#include <cerrno>

#include "common/guisettings.h"
#include "common/user.h"
#include "datahandling/database/databaseuser.h"
#include "gui/shell/contextaccess.h"
#include "gui/viewmodels/system/edituserviewmodel.h"
#include "gui/viewmodels/system/eventlogviewmodel.h"
#include "gui/viewmodels/system/reviewuserviewmodel.h"
#include "gui/viewmodels/system/userlistmodel.h"
#include "servicecollection/servicecollection.h"
#include "tests/gui/qml/screentest.h"
#include "tests/support/fullpartition/fullpartition.h"
#include "tests/support/inifiletext.h"
#include "tests/support/screencontext/screencontexttest.h"
#include "tests/support/statewait.h"

using KT7Test::ScreenContext;
using KT7Test::ScreenKit;

namespace {

// Used both to create anna's account and to prove that this password text never appears among the
// texts the screen shows.
const QString kAnnaPassword = QStringLiteral("anna7pw");
// The longest id a user's tile is shown with here, in its widest letter.
constexpr int kLongestUserId = 16;

// Each text field wraps an inner item named "input", which carries the text, focus, echoMode and
// displayText properties the tests read.
QQuickItem* input(QQuickItem* field)
{
    return ScreenKit::child(field, "input");
}

// Returns "<missing>" rather than an empty string when the field is absent, so an isEmpty check or
// comparison fails instead of passing on a missing field.
QString fieldText(ScreenKit& kit, const QString& field)
{
    QQuickItem* item = ScreenKit::child(kit.screen(), field);
    return item ? input(item)->property("text").toString() : QStringLiteral("<missing>");
}

// Fails if the field is absent or focus never arrives within kStateWaitMs; because of the && short
// circuit, kit.type only runs once the inner input has active focus.
bool typeInto(ScreenKit& kit, const QString& field, const QString& text)
{
    QQuickItem* item = kit.find(field);
    if (!item)
        return false;
    kit.tap(item);
    return QTest::qWaitFor([item] { return input(item)->hasActiveFocus(); }, KT7Test::kStateWaitMs) && kit.type(text);
}

// Empty when the tile shows each of the texts whole, inside the tile and
// clear of each other and of its icon; otherwise what is wrong.
QString tileProblem(const QQuickItem* tile, const QStringList& texts)
{
    // The tile's rect in scene coordinates, so it can be compared with the icon's rect (also
    // mapped to the scene) and with ScreenKit::drawnRect of each text.
    const QRectF card = tile->mapRectToScene(QRectF(0, 0, tile->width(), tile->height()));
    QStringList shown;
    QList<QPair<QString, QRectF>> drawn;
    // findChildren searches recursively, so texts nested in layouts count too; hidden items are
    // ignored entirely.
    for (QQuickItem* item : tile->findChildren<QQuickItem*>()) {
        if (!item->isVisible())
            continue;
        // The icon only joins the overlap check; it is neither bounds-checked nor counted as a
        // shown text.
        if (item->objectName() == QLatin1String("icon")) {
            drawn << qMakePair(QStringLiteral("<icon>"), item->mapRectToScene(item->boundingRect()));
            continue;
        }
        if (!item->inherits("QQuickText"))
            continue;
        const QString text = item->property("text").toString();
        const QRectF written = ScreenKit::drawnRect(item);
        // Checks run in order and the first failure is returned: a cut text is reported before one
        // that spills outside the tile.
        if (item->property("truncated").toBool())
            return QStringLiteral("\"%1\" is cut").arg(text);
        if (!card.contains(written))
            return QStringLiteral("\"%1\" is outside its tile").arg(text);
        shown << text;
        drawn << qMakePair(text, written);
    }
    // Each expected text must match a shown text exactly, e.g. {"anna", "Lab user"} needs both
    // strings as separate visible texts.
    for (const QString& text : texts) {
        if (!shown.contains(text))
            return QStringLiteral("\"%1\" is not among %2").arg(text, shown.join('|'));
    }
    // Every pair is tested once; the icon plus two texts gives three pairs: icon/id, icon/role and
    // id/role.
    for (int i = 0; i < drawn.size(); ++i) {
        for (int j = i + 1; j < drawn.size(); ++j) {
            if (drawn[i].second.intersects(drawn[j].second))
                return QStringLiteral("\"%1\" and \"%2\" overlap").arg(drawn[i].first, drawn[j].first);
        }
    }
    // An empty string means the tile passed every check.
    return {};
}

// The account the user management screen hands to the editor, then its start.
void handOver(EditUserViewModel& edit, ContextBase* context, const QString& id, const QString& role, bool editMode)
{
    // The password is always handed over empty, and init runs only after all four values are set;
    // an empty id with editMode false opens a new account.
    edit.setUserId(id);
    edit.setRole(role);
    edit.setPwd("");
    edit.setEditMode(editMode);
    edit.init(context);
}

} // namespace

// Tests depend on prepare's seeding; together with the ADMIN account they expect tiles in the
// order ADMIN, anna, ben.
class TestUserScreens : public KT7Test::ScreenContextTest
{
    Q_OBJECT
private slots:
    void reviewUserSwitchAndSelection();
    void reviewUserSwitchOnFullCard();
    void reviewUserUnchangedOnACardThatTakesNoNewName_data();
    void reviewUserUnchangedOnACardThatTakesNoNewName();
    void reviewUserHeader_data();
    void reviewUserHeader();
    void reviewUserTilesShowWholeIdsAndRoles_data();
    void reviewUserTilesShowWholeIdsAndRoles();
    void editUserNewTypedOnKeyboard();
    void editUserAdministrator();
    void eventLogRows();
    void eventLogDelete();
    void textsAreTranslated();

private:
    // A failed QVERIFY here returns from prepare at once, so ben is only inserted if anna
    // succeeded.
    void prepare(ScreenContext& context) override
    {
        DataBaseUser* users = context.collection().databaseUser();
        QVERIFY(users->insertUserToDb(User("anna", "Lab user", false, nullptr), kAnnaPassword));
        QVERIFY(users->insertUserToDb(User("ben", "Administrator", false, nullptr), "ben7pw"));
        // The administrator who manages the accounts is signed in.
        context.gui().setCurrentRole(QStringLiteral("Administrator"));
    }
};

void TestUserScreens::reviewUserSwitchAndSelection()
{
    // Starting with the switch off makes the screen load in its off state.
    context().gui().setUacActive(false);
    ReviewUserViewModel review;
    review.init(&context());
    ScreenKit kit(&context());
    QVERIFY2(kit.load("ReviewUser", &review), qPrintable(kit.problem()));
    // The spies are made after load, so signals emitted while loading are not counted.
    QSignalSpy open(&review, &ReviewUserViewModel::openEditUser);
    QSignalSpy back(&review, &ReviewUserViewModel::back);

    // Off: the title, no tiles, no "New".
    QVERIFY(KT7_FIND(kit, "title"));
    QCOMPARE(KT7Test::shownProperty(kit, "uacCaption", "text").toString(), QStringLiteral("Off"));
    QVERIFY(!kit.find("userGrid"));
    QVERIFY(!kit.find("newButton"));
    QVERIFY2(kit.screenshot("reviewuser-off"), qPrintable(kit.problem()));

    // On: the tiles, "New", the title still; the settings only when left.
    KT7_TAP(kit, "uacSwitch");
    QTRY_VERIFY_WITH_TIMEOUT(review.getUacActive(), KT7Test::kStateWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(kit.find("userTile2"), KT7Test::kStateWaitMs);
    QVERIFY(KT7_FIND(kit, "title"));
    QCOMPARE(KT7Test::shownProperty(kit, "uacCaption", "text").toString(), QStringLiteral("On"));
    // Switching on changes the view model only; the shared setting stays off while the screen is
    // open.
    QVERIFY(!context().gui().isUacActive());
    const QStringList texts = kit.shownTexts();
    QVERIFY2(texts.contains("anna") && texts.contains("Lab user") && texts.contains("****"),
             qPrintable(texts.join('|')));
    // The password shows as "****"; the join guards against the real password appearing in any
    // shown text.
    QVERIFY(!texts.join('|').contains(kAnnaPassword));
    QVERIFY2(kit.screenshot("reviewuser-on"), qPrintable(kit.problem()));

    // A tap opens the user, never with a password.
    KT7_TAP(kit, "userTile1");
    QTRY_COMPARE_WITH_TIMEOUT(open.count(), 1, KT7Test::kStateWaitMs);
    // The arguments are id, role, password and edit mode: an existing user opens in edit mode with
    // an empty password, while New opens with an empty id, the Administrator role and edit mode
    // off.
    QCOMPARE(open.first(), (QList<QVariant>{"anna", "Lab user", "", true}));
    KT7_TAP(kit, "newButton");
    QTRY_COMPARE_WITH_TIMEOUT(open.count(), 2, KT7Test::kStateWaitMs);
    QCOMPARE(open.last(), (QList<QVariant>{"", "Administrator", "", false}));

    // A long press starts the selection.
    kit.hold(KT7_FIND(kit, "userTile1"));
    QTRY_VERIFY_WITH_TIMEOUT(kit.find("deleteButton"), KT7Test::kStateWaitMs);
    QVERIFY(!kit.find("newButton"));
    // The selection's buttons stand in the title's place.
    QVERIFY(!kit.find("title"));
    QQuickItem* remove = KT7_FIND(kit, "deleteButton");
    QTRY_VERIFY_WITH_TIMEOUT(remove->isEnabled(), KT7Test::kStateWaitMs);
    UserListModel* list = review.getUserList();
    // Exactly the held tile is selected.
    QCOMPARE(list->getSelectedItems().size(), 1);
    // In selection mode a tap toggles the tile, so tapping the only selected tile leaves none
    // selected and disables delete.
    KT7_TAP(kit, "userTile1");
    QTRY_VERIFY_WITH_TIMEOUT(list->selectedNone(), KT7Test::kStateWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!remove->isEnabled(), KT7Test::kStateWaitMs);
    KT7_TAP(kit, "selectAllButton");
    QTRY_VERIFY_WITH_TIMEOUT(list->getSelectedAll(), KT7Test::kStateWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(remove->isEnabled(), KT7Test::kStateWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(KT7Test::shownProperty(kit, "selectAllButton", "text").toString(),
                              QStringLiteral("Unselect All"),
                              KT7Test::kStateWaitMs);
    QVERIFY2(kit.screenshot("reviewuser-selection"), qPrintable(kit.problem()));
    // A second tap on the select-all button clears the whole selection.
    KT7_TAP(kit, "selectAllButton");
    QTRY_VERIFY_WITH_TIMEOUT(!remove->isEnabled(), KT7Test::kStateWaitMs);
    // Back leaves the selection first.
    KT7_TAP(kit, "backButton");
    QTRY_VERIFY_WITH_TIMEOUT(kit.find("newButton"), KT7Test::kStateWaitMs);
    // Back only ended the selection: no back signal was emitted and no editor was opened.
    QCOMPARE(back.count(), 0);
    QCOMPARE(open.count(), 2);

    // Off again hides the tiles at once.
    KT7_TAP(kit, "uacSwitch");
    QTRY_VERIFY_WITH_TIMEOUT(!review.getUacActive(), KT7Test::kStateWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!kit.find("userGrid"), KT7Test::kStateWaitMs);
    KT7_TAP(kit, "backButton");
    QTRY_COMPARE_WITH_TIMEOUT(back.count(), 1, KT7Test::kStateWaitMs);
    // The switch was turned off again before deinit, so the shared setting must still read off
    // afterwards.
    review.deinit();
    QVERIFY(!context().gui().isUacActive());
    QCOMPARE(kit.warnings(), QStringList());
}

// In the program's window: the switch is saved as the screen is left; a
// card without room keeps it off, and says so.
void TestUserScreens::reviewUserSwitchOnFullCard()
{
    context().gui().setUacActive(false);
    // The screen is reached through the program's own navigation state "reviewUser" rather than
    // loaded on its own.
    ScreenKit kit(&context(), ScreenKit::Window::Program);
    QVERIFY2(kit.open("reviewUser", "ReviewUser"), qPrintable(kit.problem()));
    KT7_TAP(kit, "uacSwitch");
    QTRY_COMPARE_WITH_TIMEOUT(KT7Test::shownProperty(kit, "uacCaption", "text").toString(), QStringLiteral("On"),
                              KT7Test::kStateWaitMs);
    const QString file = context().gui().filePath();
    // The settings file's bytes before the save attempt, to prove the refused save changed
    // nothing.
    const QByteArray before = KT7Test::readTextFile(file);
    {
        // The block confines the FullPartition object's lifetime to the back tap and the notice
        // check.
        const KT7Test::FullPartition full(QFileInfo(file).absolutePath(), 0);
        KT7_TAP(kit, "backButton");
        // The notice number must equal the number of the last event log entry checked below.
        QCOMPARE(KT7Test::shownNotice(kit), 2000);
    }
    QVERIFY2(kit.screenshot("reviewuser-not-saved"), qPrintable(kit.problem()));
    QCOMPARE(KT7Test::readTextFile(file), before);
    // No success entries were logged; the only new entry is the failure, and it carries non-empty
    // info.
    QCOMPARE(KT7Test::successRows(context().eventLog()), QList<int>());
    QCOMPARE(context().eventLog().last().number, 2000);
    QVERIFY(!context().eventLog().last().info.isEmpty());
    QCOMPARE(kit.controller().getReviewUserViewModel()->getUacActive(), false);
    // The next visit and the next start find it off.
    GuiSettings fresh;
    fresh.init(file);
    QCOMPARE(fresh.isUacActive(), false);
    // A newly initialised view model must also read the stored value, not the value the tap set.
    ReviewUserViewModel entered;
    entered.init(&context());
    QCOMPARE(entered.getUacActive(), false);
    QCOMPARE(kit.warnings(), QStringList());
}

// A card with no free block takes no new folder, a read-only one no new
// name: leaving with the switch as stored stores nothing and says nothing.
void TestUserScreens::reviewUserUnchangedOnACardThatTakesNoNewName_data()
{
    // The POSIX code the partition returns when refusing a new name: no space left, or a read-only
    // file system.
    QTest::addColumn<int>("refused");
    QTest::addColumn<bool>("uac");
    QTest::newRow("no free block, off") << ENOSPC << false;
    QTest::newRow("read-only, on") << EROFS << true;
}

void TestUserScreens::reviewUserUnchangedOnACardThatTakesNoNewName()
{
    QFETCH(int, refused);
    QFETCH(bool, uac);
    // Set before the partition is filled, so leaving with the switch untouched needs no write.
    QVERIFY(context().gui().setUacActive(uac));
    ScreenKit kit(&context(), ScreenKit::Window::Program);
    QVERIFY2(kit.open("reviewUser", "ReviewUser"), qPrintable(kit.problem()));
    const QString file = context().gui().filePath();
    const QByteArray before = KT7Test::readTextFile(file);
    const int rows = context().eventLog().size();
    {
        KT7Test::FullPartition full(QFileInfo(file).absolutePath(), 0);
        // Creating any new name on the partition now fails with the given code.
        full.refuseNewNames(refused);
        KT7_TAP(kit, "backButton");
        // Reaching AdminArea shows that leaving was not blocked even though writing was refused.
        QVERIFY2(kit.waitForScreen(QStringLiteral("AdminArea")), qPrintable(kit.problem()));
    }
    // Nothing was logged, the file is unchanged, and the view model still holds the stored value.
    QCOMPARE(context().eventLog().size(), rows);
    QCOMPARE(KT7Test::readTextFile(file), before);
    QCOMPARE(kit.controller().getReviewUserViewModel()->getUacActive(), uac);
    QCOMPARE(kit.warnings(), QStringList());
}

void TestUserScreens::reviewUserHeader_data()
{
    QTest::addColumn<bool>("uac");
    QTest::addColumn<bool>("selecting");
    QTest::newRow("access control off") << false << false;
    QTest::newRow("access control on") << true << false;
    QTest::newRow("access control on, selecting") << true << true;
}

// In the program's window, as the administrator comes from the admin area:
// the title beside the back arrow, clear of the buttons, and holding the
// arrow goes home as on every screen.
void TestUserScreens::reviewUserHeader()
{
    QFETCH(bool, uac);
    QFETCH(bool, selecting);
    // The selecting row only works with the switch on, since tiles exist only then.
    context().gui().setUacActive(uac);
    ScreenKit kit(&context(), ScreenKit::Window::Program);
    QVERIFY2(kit.open("reviewUser", "ReviewUser"), qPrintable(kit.problem()));
    if (selecting) {
        kit.hold(KT7_FIND(kit, "userTile1"));
        QTRY_VERIFY_WITH_TIMEOUT(kit.find("deleteButton"), KT7Test::kStateWaitMs);
    } else {
        QCOMPARE(KT7Test::shownProperty(kit, "title", "text").toString(), QStringLiteral("User Management"));
        QQuickItem* title = KT7_FIND(kit, "title");
        QVERIFY(title);
        // contentWidth limits the rect to the painted text; the title item itself may be wider
        // than what it draws.
        const QRectF written =
            title->mapRectToScene(QRectF(0, 0, title->property("contentWidth").toReal(), title->height()));
        for (const char* name : {"backButton", "newButton", "uacSwitch"}) {
            // Buttons absent in a state are skipped, e.g. there is no newButton while the switch
            // is off.
            if (QQuickItem* other = kit.find(name))
                QVERIFY2(!written.intersects(other->mapRectToScene(other->boundingRect())), name);
        }
    }
    // The data tag becomes the file name: "access control on, selecting" becomes "access control
    // on-selecting", then "reviewuser-header-access-control-on-selecting".
    QString shot = QString(QTest::currentDataTag()).replace(QStringLiteral(", "), QStringLiteral("-"));
    QVERIFY2(kit.screenshot("reviewuser-header-" + shot.replace(' ', '-')), qPrintable(kit.problem()));

    // A long press on back must end in the "home" state and show the Home screen, whatever state
    // the test was in.
    kit.hold(KT7_FIND(kit, "backButton"));
    QVERIFY2(kit.waitForState("home"), qPrintable(kit.problem()));
    QVERIFY2(kit.waitForScreen("Home"), qPrintable(kit.problem()));
    QCOMPARE(kit.warnings(), QStringList());
}

void TestUserScreens::reviewUserTilesShowWholeIdsAndRoles_data()
{
    // Accounts added on top of the seeded ones, each as {id, role}.
    QTest::addColumn<QList<QStringList>>("added");
    QTest::addColumn<QString>("screenshot");
    // "Administrator" is wider than a tile's line in the body font.
    QTest::newRow("the longest role") << QList<QStringList>() << "reviewuser-tiles";
    // Two ids sharing a long prefix, plus an id of kLongestUserId 'W's.
    QTest::newRow("ids that begin alike, the longest in its widest letter")
        << QList<QStringList>{{"LABORATORY1", "Lab user"},
                              {"LABORATORY2", "Administrator"},
                              {QString(kLongestUserId, 'W'), "Lab user"}}
        << "reviewuser-long-ids";
}

// Each tile shows its user's id and role whole.
void TestUserScreens::reviewUserTilesShowWholeIdsAndRoles()
{
    QFETCH(QList<QStringList>, added);
    QFETCH(QString, screenshot);
    DataBaseUser* accounts = context().collection().databaseUser();
    // The guard deletes the added accounts on every exit, including an early return from a failed
    // QVERIFY, so later rows and tests see only the seeded accounts.
    auto remove = qScopeGuard([&] {
        for (const QStringList& user : added)
            accounts->deleteUserFromDb(user[0]);
    });
    for (const QStringList& user : added)
        QVERIFY(accounts->insertUserToDb(User(user[0], user[1], false, nullptr), "pw"));
    // Tile index i is expected to show users[i]; the seeded three come first and the added ones
    // follow in insertion order.
    const QList<QStringList> users =
        QList<QStringList>{{"ADMIN", "Administrator"}, {"anna", "Lab user"}, {"ben", "Administrator"}} + added;
    context().gui().setUacActive(true);
    ReviewUserViewModel review;
    review.init(&context());
    ScreenKit kit(&context());
    QVERIFY2(kit.load("ReviewUser", &review), qPrintable(kit.problem()));
    // Waits for the last tile: three users give userTile2, six give userTile5.
    QTRY_VERIFY_WITH_TIMEOUT(kit.find("userTile" + QString::number(users.size() - 1)), KT7Test::kStateWaitMs);
    QVERIFY2(kit.screenshot(screenshot), qPrintable(kit.problem()));
    QStringList problems;
    // Problems from all tiles are collected and reported together instead of stopping at the
    // first.
    for (int index = 0; index < users.size(); ++index) {
        QQuickItem* tile = KT7_FIND(kit, "userTile" + QString::number(index));
        QVERIFY(tile);
        const QString problem = tileProblem(tile, users[index]);
        if (!problem.isEmpty())
            problems << problem;
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
    review.deinit();
    QCOMPARE(kit.warnings(), QStringList());
}

void TestUserScreens::editUserNewTypedOnKeyboard()
{
    EditUserViewModel edit;
    // An empty id with edit mode off sets the editor up for a new account.
    handOver(edit, &context(), "", "Administrator", false);
    ScreenKit kit(&context());
    QVERIFY2(kit.load("EditUser", &edit), qPrintable(kit.problem()));
    QSignalSpy back(&edit, &EditUserViewModel::back);
    QSignalSpy shown(&edit, &EditUserViewModel::showNotification);

    QCOMPARE(KT7Test::shownProperty(kit, "title", "text").toString(), QStringLiteral("New user"));
    QVERIFY(KT7_FIND(kit, "userIdCaption") && KT7_FIND(kit, "passwordCaption") && KT7_FIND(kit, "roleCaption"));
    QVERIFY(fieldText(kit, "userIdField").isEmpty());
    QVERIFY(fieldText(kit, "passwordField").isEmpty());
    // Save stays disabled while the id and password are empty.
    QVERIFY(!KT7_FIND(kit, "saveButton")->isEnabled());
    QVERIFY2(kit.screenshot("edituser-new"), qPrintable(kit.problem()));

    QVERIFY2(typeInto(kit, "userIdField", "cara"), qPrintable(kit.problem()));
    // The confirm tap ends the id entry before the password field is tapped.
    KT7_TAP(kit, "confirmButton");
    QVERIFY2(typeInto(kit, "passwordField", "x9y"), qPrintable(kit.problem()));
    QQuickItem* password = input(ScreenKit::child(kit.screen(), "passwordField"));
    QCOMPARE(password->property("echoMode").toInt(), 2); // TextInput.Password
    const QString bullets = password->property("displayText").toString();
    // "x9y" shows as three masked characters, none of them a typed character.
    QCOMPARE(bullets.size(), 3);
    QVERIFY(!bullets.contains('x') && !bullets.contains('9'));
    QVERIFY(KT7_FIND(kit, "keyboard"));
    QVERIFY2(kit.screenshot("edituser-password-typing"), qPrintable(kit.problem()));
    KT7_TAP(kit, "confirmButton");
    QTRY_VERIFY_WITH_TIMEOUT(!kit.find("keyboard"), KT7Test::kStateWaitMs);
    // Entry 1 is the "Lab user" role checked after saving; entry 0 is Administrator, as the ADMIN
    // test shows.
    KT7_TAP(kit, "roleEntry1");
    QTRY_VERIFY_WITH_TIMEOUT(KT7_FIND(kit, "saveButton")->isEnabled(), KT7Test::kStateWaitMs);
    KT7_TAP(kit, "saveButton");
    QTRY_COMPARE_WITH_TIMEOUT(back.count(), 1, KT7Test::kStateWaitMs);
    QCOMPARE(shown.count(), 0);
    QString role;
    // checkLogin verifies the stored password and fills in the account's role.
    QVERIFY(context().collection().databaseUser()->checkLogin("cara", "x9y", role));
    QCOMPARE(role, QStringLiteral("Lab user"));
    QCOMPARE(kit.warnings(), QStringList());
}

void TestUserScreens::editUserAdministrator()
{
    EditUserViewModel edit;
    handOver(edit, &context(), "ADMIN", "Administrator", true);
    ScreenKit kit(&context());
    QVERIFY2(kit.load("EditUser", &edit), qPrintable(kit.problem()));
    QCOMPARE(KT7Test::shownProperty(kit, "title", "text").toString(), QStringLiteral("Edit user"));
    QCOMPARE(fieldText(kit, "userIdField"), QStringLiteral("ADMIN"));
    // For ADMIN, the id and role are both locked; only the password can be edited.
    QVERIFY(!KT7_FIND(kit, "userIdField")->isEnabled());
    QVERIFY(!KT7_FIND(kit, "roleList")->isEnabled());
    QVERIFY(fieldText(kit, "passwordField").isEmpty());
    QCOMPARE(KT7_FIND(kit, "roleList")->property("currentIndex").toInt(), 0);
    // The role cannot be changed; a tap on it does nothing.
    KT7_TAP(kit, "roleEntry1");
    QCOMPARE(KT7_FIND(kit, "roleList")->property("currentIndex").toInt(), 0);
    QVERIFY(!KT7_FIND(kit, "saveButton")->isEnabled());
    QVERIFY2(kit.screenshot("edituser-admin"), qPrintable(kit.problem()));
    // The keyboard opens over the masked field.
    KT7_TAP(kit, "passwordField");
    QTRY_VERIFY_WITH_TIMEOUT(kit.find("keyboard"), KT7Test::kStateWaitMs);
    // While the keyboard is open, the id field is not found on screen.
    QVERIFY(!kit.find("userIdField"));
    QVERIFY2(kit.type("k1"), qPrintable(kit.problem()));
    // "k1" gives two masked characters.
    QCOMPARE(input(ScreenKit::child(kit.screen(), "passwordField"))->property("displayText").toString().size(), 2);
    QVERIFY2(kit.screenshot("edituser-admin-keyboard"), qPrintable(kit.problem()));
    QCOMPARE(kit.warnings(), QStringList());
}

void TestUserScreens::eventLogRows()
{
    // The same format is used below to look for today's date in the rows.
    context().gui().setDateFormat("dd.MM.yyyy");
    // A few entries through the handler, as the program writes them.
    EventLogViewModel log;
    // Three entries with the same number give rows eventRow0 to eventRow2.
    for (int i = 0; i < 3; ++i)
        ContextAccess::show(&log, &context(), 5002);
    log.init(&context());
    ScreenKit kit(&context());
    QVERIFY2(kit.load("EventLog", &log), qPrintable(kit.problem()));
    QSignalSpy shown(&log, &EventLogViewModel::showNotification);
    QSignalSpy exportSpy(&log, &EventLogViewModel::openExport);

    for (const char* name : {"title", "dateTimeTitle", "userTitle", "actionTitle", "saveButton"})
        QVERIFY(KT7_FIND(kit, name));
    // The delete button stays hidden unless onlyDeleteEventlog is set.
    QVERIFY(!kit.find("deleteButton"));
    QTRY_VERIFY_WITH_TIMEOUT(kit.find("eventRow2"), KT7Test::kStateWaitMs);
    const QString today = QDate::currentDate().toString("dd.MM.yyyy");
    QVERIFY2(kit.shownTexts().join('|').contains(today), qPrintable(kit.shownTexts().join('|')));
    QVERIFY2(kit.screenshot("eventlog"), qPrintable(kit.problem()));

    KT7_TAP(kit, "eventRow0");
    QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 1, KT7Test::kStateWaitMs);
    // Notification arguments by index: type, event number, time as "yyyy-MM-dd HH:mm:ss", index 3
    // unchecked, and the signed-in user at index 4.
    QCOMPARE(shown.first().at(0).value<Global::NotificationType>(), Global::INFOTYPE);
    QCOMPARE(shown.first().at(1).toInt(), 5002);
    QVERIFY(QDateTime::fromString(shown.first().at(2).toString(), "yyyy-MM-dd HH:mm:ss").isValid());
    QCOMPARE(shown.first().at(4).toString(), context().gui().currentUser());
    KT7_TAP(kit, "saveButton");
    QTRY_COMPARE_WITH_TIMEOUT(exportSpy.count(), 1, KT7Test::kStateWaitMs);
    QCOMPARE(exportSpy.first().at(0).toInt(), 1);
    QCOMPARE(kit.warnings(), QStringList());
}

void TestUserScreens::eventLogDelete()
{
    EventLogViewModel log;
    ContextAccess::show(&log, &context(), 5002);
    log.init(&context());
    ScreenKit kit(&context());
    QVERIFY2(kit.load("EventLog", &log), qPrintable(kit.problem()));
    // QObject::setProperty returns true only when the screen declares the property, so a misspelt
    // name fails here.
    QVERIFY(kit.screen()->setProperty("onlyDeleteEventlog", true));
    QSignalSpy back(&log, &EventLogViewModel::back);
    QTRY_VERIFY_WITH_TIMEOUT(kit.find("deleteButton"), KT7Test::kStateWaitMs);
    QVERIFY(!kit.find("saveButton"));
    QVERIFY2(kit.screenshot("eventlog-delete"), qPrintable(kit.problem()));
    KT7_TAP(kit, "deleteButton");
    QTRY_COMPARE_WITH_TIMEOUT(back.count(), 1, KT7Test::kStateWaitMs);
    // After the delete, the log holds a single entry numbered 3005 instead of the 5002 written
    // before.
    QCOMPARE(context().eventLog().size(), 1);
    QCOMPARE(context().eventLog().first().number, 3005);
    QCOMPARE(kit.warnings(), QStringList());
}

void TestUserScreens::textsAreTranslated()
{
    // With the pseudo language loaded, untranslated returns those listed source texts that still
    // appear unchanged; the tests expect none.
    KT7Test::PseudoLanguage pseudo;
    QVERIFY(pseudo.isLoaded());
    context().gui().setUacActive(false);
    ReviewUserViewModel review;
    review.init(&context());
    ScreenKit users(&context());
    QVERIFY2(users.load("ReviewUser", &review), qPrintable(users.problem()));
    QCOMPARE(KT7Test::untranslated(users, {"User Management", "Off"}), QStringList());

    EditUserViewModel edit;
    // Set in the same order as handOver but without setPwd; init still comes last.
    edit.setEditMode(true);
    edit.setUserId("anna");
    edit.setRole("Lab user");
    edit.init(&context());
    ScreenKit editor(&context());
    QVERIFY2(editor.load("EditUser", &edit), qPrintable(editor.problem()));
    QCOMPARE(KT7Test::untranslated(editor, {"Edit user", "Save", "User ID: ", "Password: ", "Role: ",
                                            "Administrator", "Lab user"}),
             QStringList());

    EventLogViewModel log;
    log.init(&context());
    ScreenKit events(&context());
    QVERIFY2(events.load("EventLog", &log), qPrintable(events.problem()));
    QCOMPARE(KT7Test::untranslated(events, {"EVENT LOG", "Save", "Date/Time", "User", "Action"}), QStringList());
    QVERIFY2(events.screenshot("eventlog-pseudo-language"), qPrintable(events.problem()));
    // The warnings of all three kits are joined, so a warning on any screen fails the test.
    QCOMPARE(users.warnings() + editor.warnings() + events.warnings(), QStringList());
}

// The test class is declared in this .cpp with Q_OBJECT, so its moc output is included at the end
// of the file.
KT7_SHELL_TEST_MAIN(TestUserScreens)
#include "tst_userscreens.moc"
