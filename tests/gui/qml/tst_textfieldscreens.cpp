/*
 * Checks each screen that has a text field when it is used with a desktop mouse and a physical
 * keyboard. Each case builds that screen's view model, loads it alone into a ScreenKit switched to
 * mouse input, and enters typing through startTyping. The cases then check that the button beside
 * the field takes a click, that Enter on either keyboard confirms or continues, that login works
 * with any mix of keys and clicks, and that the keyboard's hide key brings the form back. Each
 * view model is initialised inside startTyping and deinitialised at the end, before the kit's
 * warnings are compared with an empty list.
 */
#include <memory>

#include <QQuickItem>
#include <QtTest>

#include "common/guisettings.h"
#include "gui/viewmodels/measurement/patientidviewmodel.h"
#include "gui/viewmodels/measurement/reviewresultviewmodel.h"
#include "gui/viewmodels/measurement/updatetestviewmodel.h"
#include "gui/viewmodels/system/connectviewmodel.h"
#include "gui/viewmodels/system/edituserviewmodel.h"
#include "gui/viewmodels/system/loginviewmodel.h"
#include "gui/viewmodels/system/networkviewmodel.h"
#include "tests/support/screenkit/screenkit.h"
#include "tests/support/screencontext/screencontexttest.h"

using KT7Test::ScreenContext;
using KT7Test::ScreenDriver;
using KT7Test::ScreenKit;

namespace {

// A loaded machine may take its time; the state is awaited, never a fixed time.
const int kWait = 60000;
// The password that logInWithMouseAndKeyboard types, after which the current user must be ADMIN.
const QString kAdminPassword = QStringLiteral("9517");

// Returns a new view model for a screen name, or null for any other name. Callers dereference the
// result, so every screen used in the tables must be listed here.
std::unique_ptr<AbstractViewModel> viewModelOf(const QString& screen)
{
    if (screen == QLatin1String("Login"))
        return std::make_unique<LoginViewModel>();
    if (screen == QLatin1String("EditUser"))
        return std::make_unique<EditUserViewModel>();
    if (screen == QLatin1String("Network"))
        return std::make_unique<NetworkViewModel>();
    if (screen == QLatin1String("Connect"))
        return std::make_unique<ConnectViewModel>();
    if (screen == QLatin1String("PatientId"))
        return std::make_unique<PatientIdViewModel>();
    if (screen == QLatin1String("UpdateTest"))
        return std::make_unique<UpdateTestViewModel>();
    if (screen == QLatin1String("ReviewResult"))
        return std::make_unique<ReviewResultViewModel>();
    return nullptr;
}

// Types on the physical keyboard: the keys go to the window's focused item.
void typeOnKeys(QWindow* window, const QString& text)
{
    // Each character is sent as its Latin-1 key. The texts typed here are plain ASCII.
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

bool editing(QQuickItem* field)
{
    // Reads the field component's "editing" property, which tells whether the field is currently
    // being typed into.
    return field->property("editing").toBool();
}

} // namespace

// Every screen with a text field, used with a desktop mouse and keyboard:
// the button shown beside a field being typed into takes a mouse click, and
// Enter on either keyboard does what that button does.
class TestTextFieldScreens : public KT7Test::ScreenContextTest
{
    Q_OBJECT
private slots:
    void mouseClickReachesButtonBesideField_data();
    void mouseClickReachesButtonBesideField();
    void enterConfirms_data();
    void enterConfirms();
    void enterOnSampleIdContinues_data();
    void enterOnSampleIdContinues();
    void logInWithMouseAndKeyboard_data();
    void logInWithMouseAndKeyboard();
    void hideKeyShowsTheWholeForm_data();
    void hideKeyShowsTheWholeForm();

private:
    // Shows the screen in the kit, clicked with a mouse, and starts typing
    // into the field with a click (after one on revealer, where the field
    // waits for a switch); null when a step failed. shownBefore gets the
    // texts the screen showed before the click.
    QQuickItem* startTyping(ScreenKit& kit, AbstractViewModel& viewModel, const QString& screen,
                            const QString& revealer, const QString& field, QStringList* shownBefore = nullptr);
    void addScreens();
};

// Columns: the screen, the switch that reveals the field (empty when the field is visible from the
// start), the field, the button beside it, and whether that button ends typing.
void TestTextFieldScreens::addScreens()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("revealer");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("button");
    // Whether the button ends the typing (Continue on the sample id goes on with it).
    QTest::addColumn<bool>("endsTyping");
    QTest::newRow("login user id") << "Login" << "" << "userIdField" << "confirmButton" << true;
    QTest::newRow("login password") << "Login" << "" << "passwordField" << "confirmButton" << true;
    QTest::newRow("new user id") << "EditUser" << "" << "userIdField" << "confirmButton" << true;
    QTest::newRow("new user password") << "EditUser" << "" << "passwordField" << "confirmButton" << true;
    QTest::newRow("network address") << "Network" << "dhcpSwitch" << "addressField" << "confirmButton" << true;
    QTest::newRow("network gateway") << "Network" << "dhcpSwitch" << "gatewayField" << "confirmButton" << true;
    QTest::newRow("host address") << "Connect" << "connectSwitch" << "addressField" << "confirmButton" << true;
    QTest::newRow("host port") << "Connect" << "connectSwitch" << "portField" << "confirmButton" << true;
    // Continue on the sample id goes on with typing, so this row is the only one with endsTyping
    // false.
    QTest::newRow("sample id") << "PatientId" << "" << "sampleField" << "continueButton" << false;
    QTest::newRow("test search") << "UpdateTest" << "" << "searchField" << "continueButton" << true;
    QTest::newRow("result search") << "ReviewResult" << "" << "searchField" << "continueButton" << true;
}

QQuickItem* TestTextFieldScreens::startTyping(ScreenKit& kit, AbstractViewModel& viewModel, const QString& screen,
                                              const QString& revealer, const QString& field, QStringList* shownBefore)
{
    // Mouse input is chosen before the screen loads, and init runs before load, so the screen
    // binds to an initialised view model.
    kit.setInput(ScreenDriver::Input::Mouse);
    viewModel.init(&context());
    if (!kit.load(screen, &viewModel))
        return nullptr;
    // The revealer is tapped only when the field is hidden. qWaitFor then polls until the field is
    // visible, up to kWait.
    if (!revealer.isEmpty() && !ScreenDriver::child(kit.screen(), field)->isVisible()) {
        QQuickItem* toggle = kit.find(revealer);
        if (!toggle)
            return nullptr;
        kit.tap(toggle);
        if (!QTest::qWaitFor([&] { return ScreenDriver::child(kit.screen(), field)->isVisible(); }, kWait))
            return nullptr;
    }
    QQuickItem* item = kit.find(field);
    if (!item)
        return nullptr;
    // The texts are captured before the tap on the field, so they show the whole form without a
    // keyboard.
    if (shownBefore)
        *shownBefore = kit.shownTexts();
    kit.tap(item);
    // Returns the field only once its editing property turns true. If it does not within kWait,
    // the result is null.
    return QTest::qWaitFor([item] { return editing(item); }, kWait) ? item : nullptr;
}

void TestTextFieldScreens::mouseClickReachesButtonBesideField_data()
{
    addScreens();
}

void TestTextFieldScreens::mouseClickReachesButtonBesideField()
{
    QFETCH(QString, screen);
    QFETCH(QString, revealer);
    QFETCH(QString, field);
    QFETCH(QString, button);
    QFETCH(bool, endsTyping);
    std::unique_ptr<AbstractViewModel> viewModel = viewModelOf(screen);
    ScreenKit kit(&context());
    QQuickItem* typed = startTyping(kit, *viewModel, screen, revealer, field);
    QVERIFY2(typed, qPrintable(kit.problem()));
    // One character is typed with the on-screen keyboard, and the check looks only at the end of
    // the text, whatever the field held before.
    QVERIFY2(kit.type("7"), qPrintable(kit.problem()));
    QVERIFY(ScreenDriver::child(typed, "input")->property("text").toString().endsWith('7'));

    // Pressed, the button stays until the click ends; the click arrives.
    QQuickItem* pressed = KT7_FIND(kit, button);
    QVERIFY(pressed);
    // The string-based SIGNAL form is used because the button is a QML item with no C++ signal
    // pointer to name.
    QSignalSpy clicked(pressed, SIGNAL(clicked()));
    kit.tap(pressed);
    QTRY_COMPARE_WITH_TIMEOUT(clicked.count(), 1, kWait);
    // For buttons that end typing, the field leaves editing mode, and both the keyboard and the
    // button disappear.
    if (endsTyping) {
        QTRY_VERIFY_WITH_TIMEOUT(!editing(typed), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!kit.find("keyboard") && !kit.find(button), kWait);
    }
    viewModel->deinit();
    QCOMPARE(kit.warnings(), QStringList());
}

void TestTextFieldScreens::enterConfirms_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("revealer");
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("physical");
    // subnetField appears only here, not in addScreens. Each row produces two data rows, for
    // example "Login userIdField, physical Enter" and "Login userIdField, on-screen Enter".
    const QList<QStringList> fields = {
        {"Login", "", "userIdField"},          {"EditUser", "", "passwordField"},
        {"Network", "dhcpSwitch", "subnetField"}, {"Connect", "connectSwitch", "portField"},
        {"UpdateTest", "", "searchField"},     {"ReviewResult", "", "searchField"},
    };
    for (const QStringList& row : fields) {
        for (bool physical : {true, false}) {
            const QString tag = row.at(0) + ' ' + row.at(2) + (physical ? ", physical Enter" : ", on-screen Enter");
            QTest::newRow(qPrintable(tag)) << row.at(0) << row.at(1) << row.at(2) << physical;
        }
    }
}

void TestTextFieldScreens::enterConfirms()
{
    QFETCH(QString, screen);
    QFETCH(QString, revealer);
    QFETCH(QString, field);
    QFETCH(bool, physical);
    std::unique_ptr<AbstractViewModel> viewModel = viewModelOf(screen);
    ScreenKit kit(&context());
    QQuickItem* typed = startTyping(kit, *viewModel, screen, revealer, field);
    QVERIFY2(typed, qPrintable(kit.problem()));
    // The physical keyboard types into the field that has the focus.
    typeOnKeys(kit.window(), "42");
    QQuickItem* input = ScreenDriver::child(typed, "input");
    QTRY_VERIFY_WITH_TIMEOUT(input->property("text").toString().endsWith("42"), kWait);
    // Physical Return goes to the window. The on-screen key is awaited first, because it may not
    // exist yet when typing starts.
    if (physical) {
        QTest::keyClick(kit.window(), Qt::Key_Return);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(kit.keyFor(Qt::Key_Return), kWait);
        kit.tap(kit.keyFor(Qt::Key_Return));
    }
    // Either Enter ends typing, removes the keyboard and both buttons, and keeps the typed text.
    QTRY_VERIFY_WITH_TIMEOUT(!editing(typed), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!kit.find("keyboard"), kWait);
    QVERIFY(!kit.find("confirmButton") && !kit.find("continueButton"));
    QVERIFY(input->property("text").toString().endsWith("42"));
    viewModel->deinit();
    QCOMPARE(kit.warnings(), QStringList());
}

void TestTextFieldScreens::enterOnSampleIdContinues_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("physical");
    QTest::newRow("id, physical Enter") << "S-1" << true;
    QTest::newRow("id, on-screen Enter") << "S-1" << false;
    QTest::newRow("nothing, physical Enter") << "" << true;
    QTest::newRow("nothing, on-screen Enter") << "" << false;
}

void TestTextFieldScreens::enterOnSampleIdContinues()
{
    QFETCH(QString, typed);
    QFETCH(bool, physical);
    PatientIdViewModel viewModel;
    ScreenKit kit(&context());
    QQuickItem* field = startTyping(kit, viewModel, "PatientId", "", "sampleField");
    QVERIFY2(field, qPrintable(kit.problem()));
    // The spy is connected after startTyping, so only an emission caused by Enter is counted.
    QSignalSpy next(&viewModel, &PatientIdViewModel::next);
    typeOnKeys(kit.window(), typed);
    // The view model's patient id follows the keys as they are typed, before any Enter. With
    // nothing typed, it stays empty.
    QTRY_COMPARE_WITH_TIMEOUT(viewModel.getPatientId(), typed, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(kit.keyFor(Qt::Key_Return), kWait);
    if (physical)
        QTest::keyClick(kit.window(), Qt::Key_Return);
    else
        kit.tap(kit.keyFor(Qt::Key_Return));
    // Without an id Enter goes nowhere, as there is no Continue to click.
    if (typed.isEmpty()) {
        QTest::qWait(200); // short: nothing may come
        QCOMPARE(next.count(), 0);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(next.count(), 1, kWait);
    }
    viewModel.deinit();
    QCOMPARE(kit.warnings(), QStringList());
}

void TestTextFieldScreens::logInWithMouseAndKeyboard_data()
{
    QTest::addColumn<bool>("clicked");
    QTest::addColumn<bool>("physicalKeys");
    QTest::addColumn<int>("enterKey");
    // clicked means Confirm is clicked, physicalKeys means the password is typed on the window's
    // keys, and a nonzero enterKey is a physical key to press. The last row falls through to the
    // on-screen Return.
    QTest::newRow("clicked keys, clicked Confirm") << true << false << 0;
    QTest::newRow("typed keys, clicked Confirm") << true << true << 0;
    QTest::newRow("typed keys, Return") << false << true << int(Qt::Key_Return);
    QTest::newRow("typed keys, keypad Enter") << false << true << int(Qt::Key_Enter);
    QTest::newRow("clicked keys, on-screen Enter") << false << false << 0;
}

void TestTextFieldScreens::logInWithMouseAndKeyboard()
{
    QFETCH(bool, clicked);
    QFETCH(bool, physicalKeys);
    QFETCH(int, enterKey);
    LoginViewModel login;
    ScreenKit kit(&context());
    QQuickItem* password = startTyping(kit, login, "Login", "", "passwordField");
    QVERIFY2(password, qPrintable(kit.problem()));
    QSignalSpy next(&login, &LoginViewModel::next);
    if (physicalKeys)
        typeOnKeys(kit.window(), kAdminPassword);
    else
        QVERIFY2(kit.type(kAdminPassword), qPrintable(kit.problem()));
    QQuickItem* input = ScreenDriver::child(password, "input");
    QTRY_COMPARE_WITH_TIMEOUT(input->property("text").toString(), kAdminPassword, kWait);
    // The file name comes from the tag with ", " and spaces turned into '-', for example
    // "login-mouse-typed-keys-Return".
    QVERIFY2(kit.screenshot("login-mouse-" + QString(QTest::currentDataTag()).replace(", ", "-").replace(' ', '-')),
             qPrintable(kit.problem()));
    // A click wins over any key. A nonzero enterKey comes next, and the on-screen Return is used
    // otherwise.
    if (clicked)
        kit.tap(KT7_FIND(kit, "confirmButton"));
    else if (enterKey)
        QTest::keyClick(kit.window(), Qt::Key(enterKey));
    else
        kit.tap(kit.keyFor(Qt::Key_Return));
    QTRY_COMPARE_WITH_TIMEOUT(next.count(), 1, kWait);
    // After next, the current user is ADMIN, and the last event log entry carries the fixed
    // number.
    QCOMPARE(context().gui().currentUser(), QStringLiteral("ADMIN"));
    QCOMPARE(context().eventLog().last().number, 5002);
    login.deinit();
    QCOMPARE(kit.warnings(), QStringList());
}

void TestTextFieldScreens::hideKeyShowsTheWholeForm_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("revealer");
    QTest::addColumn<QString>("field");
    QTest::newRow("login user id") << "Login" << "" << "userIdField";
    QTest::newRow("login password") << "Login" << "" << "passwordField";
    QTest::newRow("new user password") << "EditUser" << "" << "passwordField";
    QTest::newRow("network gateway") << "Network" << "dhcpSwitch" << "gatewayField";
    QTest::newRow("host port") << "Connect" << "connectSwitch" << "portField";
}

// The keyboard put away by its own key: the screen shows every row again,
// and the next tap on the field types again.
void TestTextFieldScreens::hideKeyShowsTheWholeForm()
{
    QFETCH(QString, screen);
    QFETCH(QString, revealer);
    QFETCH(QString, field);
    std::unique_ptr<AbstractViewModel> viewModel = viewModelOf(screen);
    ScreenKit kit(&context());
    QStringList whole;
    // whole receives the shown texts from before the first tap, which is the form the hide key
    // must bring back.
    QQuickItem* typed = startTyping(kit, *viewModel, screen, revealer, field, &whole);
    QVERIFY2(typed, qPrintable(kit.problem()));
    // The hide key may appear only some time after the keyboard does, hence the timed wait before
    // tapping it.
    QTRY_VERIFY_WITH_TIMEOUT(kit.hideKey(), kWait);
    kit.tap(kit.hideKey());
    QTRY_VERIFY_WITH_TIMEOUT(!kit.find("keyboard"), kWait);
    // The shown texts must equal the list taken before typing began, with nothing missing and
    // nothing added.
    QTRY_COMPARE_WITH_TIMEOUT(kit.shownTexts(), whole, kWait);
    QVERIFY(!editing(typed));
    QVERIFY(!kit.find("confirmButton"));
    QVERIFY2(kit.screenshot(screen.toLower() + "-keyboard-hidden-" + field), qPrintable(kit.problem()));
    // A tap on the field brings the keys back.
    kit.tap(typed);
    // The second tap on the field must bring back both editing and the hide key. The keyboard is
    // hidden again, so the case ends without it.
    QTRY_VERIFY_WITH_TIMEOUT(kit.hideKey() && editing(typed), kWait);
    kit.tap(kit.hideKey());
    QTRY_VERIFY_WITH_TIMEOUT(!kit.find("keyboard"), kWait);
    viewModel->deinit();
    QCOMPARE(kit.warnings(), QStringList());
}

KT7_SHELL_TEST_MAIN(TestTextFieldScreens)
#include "tst_textfieldscreens.moc"
