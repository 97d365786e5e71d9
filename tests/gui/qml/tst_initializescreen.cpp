/*
 * Checks the Initialize screen's progress ring against an InitializeViewModel that each case
 * drives itself. Every case loads the screen through ScreenKit with its own view model. advance
 * moves progress by invoking the model's statusUpdate slot, and shownStep reads the ring by naming
 * each visible ring item. The cases cover the ring turning after init, the mapping from ticks to
 * steps and back to the start, a rebuilt screen showing the same step, and taps that emit neither
 * next nor openLogin.
 */
#include <QQuickItem>
#include <QtTest>

#include "gui/viewmodels/measurement/initializeviewmodel.h"
#include "tests/gui/qml/screentest.h"
#include "tests/support/screencontext/screencontexttest.h"
#include "tests/support/statewait.h"

using KT7Test::ScreenContext;
using KT7Test::ScreenKit;

class TestInitializeScreen : public KT7Test::ScreenContextTest
{
    Q_OBJECT
private slots:
    void splashAndRing();
    void ringFollowsProgress_data();
    void ringFollowsProgress();
    void nothingToPress();

};

namespace {

// The ring's visible picture.
QString shownStep(ScreenKit& kit)
{
    // Looks at all eleven items, ring00 to ring10, and joins the visible ones with commas. If two
    // rings show at once the result reads "ring03,ring04", so any compare against a single name
    // fails.
    QStringList shown;
    for (int k = 0; k <= 10; ++k) {
        // The number is zero-padded to two digits, so k = 3 gives "ring03".
        const QString name = QStringLiteral("ring%1").arg(k, 2, 10, QLatin1Char('0'));
        if (QQuickItem* ring = ScreenKit::child(kit.screen(), name); ring && ring->isVisible())
            shown << name;
    }
    return shown.join(QLatin1Char(','));
}

void advance(InitializeViewModel& viewModel, int ticks)
{
    // Each invocation is one tick, and the data rows expect each tick to move the ring one step.
    for (int i = 0; i < ticks; ++i)
        QMetaObject::invokeMethod(&viewModel, "statusUpdate");
}

} // namespace

void TestInitializeScreen::splashAndRing()
{
    QVERIFY(context().reset());
    InitializeViewModel viewModel;
    viewModel.init(&context());
    ScreenKit kit(&context());
    QVERIFY2(kit.load("Initialize", &viewModel), qPrintable(kit.problem()));
    QVERIFY(KT7_FIND(kit, "splash"));
    QVERIFY(KT7_FIND(kit, "progressRing"));
    // The check's ring turns by itself.
    QTRY_COMPARE_WITH_TIMEOUT(shownStep(kit), QStringLiteral("ring01"), KT7Test::kStateWaitMs);
    QVERIFY2(kit.screenshot("initialize"), qPrintable(kit.problem()));
    viewModel.deinit();
    advance(viewModel, 4);
    // After deinit and four more ticks, the ring shown must be the model's percentage divided by
    // ten, so 40 percent gives ring04. The fixed "0" prefix matches only quotients below ten.
    QCOMPARE(shownStep(kit), QStringLiteral("ring0%1").arg(viewModel.getProgressInPercent() / 10));
    QCOMPARE(kit.warnings(), QStringList());
}

void TestInitializeScreen::ringFollowsProgress_data()
{
    QTest::addColumn<int>("ticks");
    QTest::addColumn<QString>("step");
    // One tick moves one step. The eleventh tick holds at ring10 and the twelfth starts again at
    // ring00.
    QTest::newRow("0") << 0 << "ring00";
    QTest::newRow("30") << 3 << "ring03";
    QTest::newRow("90") << 9 << "ring09";
    QTest::newRow("100") << 10 << "ring10";
    QTest::newRow("110") << 11 << "ring10";
    QTest::newRow("0 again") << 12 << "ring00";
}

void TestInitializeScreen::ringFollowsProgress()
{
    QFETCH(int, ticks);
    QFETCH(QString, step);
    InitializeViewModel viewModel;
    ScreenKit kit(&context());
    QVERIFY2(kit.load("Initialize", &viewModel), qPrintable(kit.problem()));
    advance(viewModel, ticks);
    QCOMPARE(shownStep(kit), step);
    // A screen made anew shows the same.
    QVERIFY(kit.reload());
    QCOMPARE(shownStep(kit), step);
    QCOMPARE(kit.warnings(), QStringList());
}

void TestInitializeScreen::nothingToPress()
{
    InitializeViewModel viewModel;
    ScreenKit kit(&context());
    QVERIFY2(kit.load("Initialize", &viewModel), qPrintable(kit.problem()));
    QSignalSpy next(&viewModel, &InitializeViewModel::next);
    QSignalSpy login(&viewModel, &InitializeViewModel::openLogin);
    kit.tapAt(QPointF(240, 136));
    kit.tap(KT7_FIND(kit, "progressRing"));
    QCOMPARE(next.count() + login.count(), 0);
    QCOMPARE(kit.warnings(), QStringList());
}

KT7_SHELL_TEST_MAIN(TestInitializeScreen)
#include "tst_initializescreen.moc"
