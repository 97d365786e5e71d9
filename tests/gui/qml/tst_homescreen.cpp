/*
 * Loads the Home screen with a HomeViewModel through ScreenKit and checks its header, clock,
 * buttons, closed state, host and update icons and translated texts. Most tests call
 * setInitCheck(true) before init; closedWays leaves it unset and turns user access control off,
 * and then start and log-out do nothing. Each test calls home.deinit() before checking that no QML
 * warnings were raised.
 */
#include <QQuickItem>
#include <QtTest>

#include "common/guisettings.h"
#include "gui/viewmodels/measurement/homeviewmodel.h"
#include "tests/gui/qml/screentest.h"
#include "tests/support/screencontext/screencontexttest.h"
#include "tests/support/statewait.h"

using KT7Test::PseudoTranslator;
using KT7Test::ScreenContext;
using KT7Test::ScreenKit;

class TestHomeScreen : public KT7Test::ScreenContextTest
{
    Q_OBJECT
private slots:
    void header();
    void buttons_data();
    void buttons();
    void closedWays();
    void hostAndUpdateIcons();
    void textsAreTranslated();

};

// A user name with markup must show literally: its label's textFormat is plain text.
void TestHomeScreen::header()
{
    // Stored data shows as it is, markup included.
    context().gui().setCurrentUser("<b>anna</b>");
    // With this format the date must be two digits, a dot, two digits, a dot and four digits, and
    // the label must match getDate().
    context().gui().setDateFormat("dd.MM.yyyy");
    HomeViewModel home;
    home.setInitCheck(true);
    home.init(&context());
    ScreenKit kit(&context());
    QVERIFY2(kit.load("Home", &home), qPrintable(kit.problem()));
    QQuickItem* user = KT7_FIND(kit, "userName");
    QVERIFY(user);
    QQuickItem* userLabel = ScreenKit::child(user, "label");
    QCOMPARE(userLabel->property("text").toString(), QStringLiteral("<b>anna</b>"));
    QCOMPARE(userLabel->property("textFormat").toInt(), int(Qt::PlainText));
    QCOMPARE(ScreenKit::child(KT7_FIND(kit, "date"), "label")->property("text").toString(), home.getDate());
    QVERIFY(QRegularExpression("^\\d\\d\\.\\d\\d\\.\\d{4}$").match(home.getDate()).hasMatch());
    QQuickItem* time = ScreenKit::child(KT7_FIND(kit, "time"), "label");
    QVERIFY(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d$").match(time->property("text").toString()).hasMatch());
    // The clock goes on.
    const QString before = time->property("text").toString();
    // The clock text must change within kStateWaitMs.
    QTRY_VERIFY_WITH_TIMEOUT(time->property("text").toString() != before, KT7Test::kStateWaitMs);
    // Host link off, no update: both icons hidden.
    QVERIFY(!kit.find("hostIcon"));
    QVERIFY(!kit.find("updateIcon"));
    QVERIFY2(kit.screenshot("home"), qPrintable(kit.problem()));
    home.deinit();
    QCOMPARE(kit.warnings(), QStringList());
}

// signal holds the signature of the signal each control must emit; the held row checks that a hold
// on start emits startFastTrack as a tap does.
void TestHomeScreen::buttons_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("signal");
    QTest::addColumn<bool>("held");
    QTest::newRow("results") << "resultsButton" << "reviewResults()" << false;
    QTest::newRow("system") << "systemButton" << "openSystem()" << false;
    QTest::newRow("log out") << "logoutButton" << "openLogin()" << false;
    QTest::newRow("start") << "startButton" << "startFastTrack()" << false;
    QTest::newRow("start, held") << "startButton" << "startFastTrack()" << true;
}

void TestHomeScreen::buttons()
{
    QFETCH(QString, control);
    QFETCH(QString, signal);
    QFETCH(bool, held);
    context().gui().setCurrentUser("anna");
    HomeViewModel home;
    home.setInitCheck(true);
    home.init(&context());
    ScreenKit kit(&context());
    QVERIFY2(kit.load("Home", &home), qPrintable(kit.problem()));
    // Normalized so it matches the meta-object's form; the "2" prefix is the marker Qt's SIGNAL()
    // macro adds for string-based connections.
    const QByteArray signature = QMetaObject::normalizedSignature(qPrintable(signal));
    QSignalSpy spy(&home, ("2" + signature).constData());
    QSignalSpy fastTrack(&home, &HomeViewModel::startFastTrack);
    QSignalSpy login(&home, &HomeViewModel::openLogin);
    QQuickItem* item = KT7_FIND(kit, control);
    QVERIFY(item);
    if (held)
        kit.hold(item);
    else
        kit.tap(item);
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, KT7Test::kStateWaitMs);
    // The results and system rows must emit neither startFastTrack nor openLogin; the other rows
    // emit exactly one of them, the same signal spy counts.
    QCOMPARE(fastTrack.count() + login.count(), signature == "reviewResults()" || signature == "openSystem()" ? 0 : 1);
    // Logging out writes log entry 5003 with the user's name.
    if (control == "logoutButton") {
        QCOMPARE(context().eventLog().last().number, 5003);
        QCOMPARE(context().eventLog().last().action, QStringLiteral("User anna logged out"));
    }
    home.deinit();
    QCOMPARE(kit.warnings(), QStringList());
}

void TestHomeScreen::closedWays()
{
    // The check failed and user access control is off.
    context().gui().setUacActive(false);
    HomeViewModel home;
    home.init(&context());
    ScreenKit kit(&context());
    QVERIFY2(kit.load("Home", &home), qPrintable(kit.problem()));
    QSignalSpy fastTrack(&home, &HomeViewModel::startFastTrack);
    QSignalSpy login(&home, &HomeViewModel::openLogin);
    QQuickItem* start = KT7_FIND(kit, "startArea");
    QVERIFY(start);
    // The start area is dimmed to 0.25, and a tap on it emits nothing.
    QCOMPARE(start->opacity(), 0.25);
    kit.tap(start);
    QQuickItem* logout = KT7_FIND(kit, "logoutButton");
    QVERIFY(logout);
    QVERIFY(!logout->isEnabled());
    kit.tap(logout);
    QCOMPARE(fastTrack.count() + login.count(), 0);
    // With the check unset and access control off, the name shown is ADMIN.
    QCOMPARE(ScreenKit::child(KT7_FIND(kit, "userName"), "label")->property("text").toString(),
             QStringLiteral("ADMIN"));
    QVERIFY2(kit.screenshot("home-closed"), qPrintable(kit.problem()));
    home.deinit();
    QCOMPARE(kit.warnings(), QStringList());
}

void TestHomeScreen::hostAndUpdateIcons()
{
    context().gui().setConnectDisabled(false);
    HomeViewModel home;
    home.setInitCheck(true);
    home.init(&context());
    ScreenKit kit(&context());
    QVERIFY2(kit.load("Home", &home), qPrintable(kit.problem()));
    // Enabled, no answer yet: the error picture.
    QCOMPARE(home.getConnectStatus(), 2);
    QQuickItem* host = KT7_FIND(kit, "hostIcon");
    QVERIFY(host);
    QVERIFY(host->property("source").toString().endsWith("swqcl_red.png"));
    home.setUpdateAvailable(true);
    QVERIFY(KT7_FIND(kit, "updateIcon"));
    QVERIFY2(kit.screenshot("home-host-unreachable-update"), qPrintable(kit.problem()));
    // Called by name through the meta-object with a success result; the icon switches to the svg
    // at once.
    QMetaObject::invokeMethod(&home, "onEndTestConnection", Q_ARG(bool, true), Q_ARG(QVariant, QVariant()),
                              Q_ARG(QByteArray, QByteArray()));
    QVERIFY(host->property("source").toString().endsWith("swqcl.svg"));
    home.deinit();
    QCOMPARE(kit.warnings(), QStringList());
}

void TestHomeScreen::textsAreTranslated()
{
    // The pseudo language stays loaded for the test's life; every label must equal
    // PseudoTranslator::mark of its source text.
    KT7Test::PseudoLanguage pseudo;
    QVERIFY(pseudo.isLoaded());
    HomeViewModel home;
    home.init(&context());
    ScreenKit kit(&context());
    QVERIFY2(kit.load("Home", &home), qPrintable(kit.problem()));
    QCOMPARE(ScreenKit::child(KT7_FIND(kit, "resultsButton"), "label")->property("text").toString(),
             PseudoTranslator::mark("Results"));
    QCOMPARE(ScreenKit::child(KT7_FIND(kit, "systemButton"), "label")->property("text").toString(),
             PseudoTranslator::mark("System"));
    QCOMPARE(ScreenKit::child(KT7_FIND(kit, "logoutButton"), "label")->property("text").toString(),
             PseudoTranslator::mark("Log Out"));
    const QStringList texts = kit.shownTexts();
    // The joined shown texts are the failure message.
    QVERIFY2(texts.contains(PseudoTranslator::mark("START")), qPrintable(texts.join('|')));
    QVERIFY2(texts.contains(PseudoTranslator::mark("NEW TEST")), qPrintable(texts.join('|')));
    QVERIFY2(kit.screenshot("home-pseudo-language"), qPrintable(kit.problem()));
    home.deinit();
    QCOMPARE(kit.warnings(), QStringList());
}

KT7_SHELL_TEST_MAIN(TestHomeScreen)
#include "tst_homescreen.moc"
