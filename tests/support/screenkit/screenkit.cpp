/*
 * Brings up a shell scene for a ScreenKit and drives it. The constructor makes the scene from
 * either the program's main QML or the kit's one-screen window, and passes the window to the
 * driver only when it may be used. load, reload, open and waitForScreen then activate that window
 * and have it show a screen or walk the chart to a state, and they record in problem() why a step
 * failed. The screen name and viewmodel given to load are kept so that reload can make the same
 * screen again.
 */
#include "tests/support/screenkit/screenkit.h"

#include <QQuickWindow>
#include <QTest>

#include "tests/support/statewait.h"

// Outside any namespace, as Q_INIT_RESOURCE requires.
static void initScreenKitResources()
{
    // Runs before the scene is made, so that the qrc URLs of the kit's own QML resolve when the
    // engine loads them.
    Q_INIT_RESOURCE(screenkit);
}

namespace KT7Test {

QString ScreenKit::artifactFolder()
{
    // KT7_TEST_ARTIFACTS must expand to a string literal, because the compiler joins it to
    // "/screens".
    return QStringLiteral(KT7_TEST_ARTIFACTS "/screens");
}

ScreenKit::ScreenKit(ContextBase* context, Window window)
    : ScreenDriver(artifactFolder())
{
    initScreenKitResources();
    // Window::Program loads the program's own main QML; any other choice loads the kit's
    // single-screen window from the resources registered above.
    const QUrl source(window == Window::Program ? QStringLiteral("qrc:/main.qml")
                                                : QStringLiteral("qrc:/kt7test/ScreenWindow.qml"));
    m_scene = std::make_unique<ShellScene>(*context, source);
    // A one-screen window is handed over even when initUI reported an error. For the program's
    // window, only a result of 0 gives the driver a window; otherwise activate() reports the
    // engine's warnings.
    if (window == Window::OneScreen || m_scene->initResult() == 0)
        setWindow(m_scene->window());
}

ScreenKit::~ScreenKit() = default;

bool ScreenKit::activate()
{
    if (!window()) {
        setProblem(QStringLiteral("window not made: ") + m_scene->warningText());
        return false;
    }
    if (window()->isActive())
        return true;
    // Xvfb has no window manager: without activation the keyboard types nothing.
    window()->requestActivate();
    // Both waits must succeed: exposed means it is on the display, and active means it gets key
    // input. A timeout in either one fails.
    if (!QTest::qWaitForWindowExposed(window()) || !QTest::qWaitForWindowActive(window())) {
        setProblem(QStringLiteral("window not shown"));
        return false;
    }
    return true;
}

bool ScreenKit::load(const QString& screen, QObject* viewModel)
{
    m_screen = screen;
    m_viewModel = viewModel;
    // activate comes first because the show call in reload needs the window, and typing needs it
    // active.
    return activate() && reload();
}

bool ScreenKit::waitForScreen(const QString& name)
{
    if (!activate())
        return false;
    if (!m_scene->waitForScreen(name)) {
        setProblem(QStringLiteral("%1 shown instead of %2").arg(m_scene->screenName(), name));
        return false;
    }
    return true;
}

bool ScreenKit::open(const QString& state, const QString& screen)
{
    // walkTo submits the events of the chart's way to state; only after that is the screen
    // awaited.
    if (!m_scene->walkTo(state)) {
        setProblem(QStringLiteral("the chart did not reach ") + state);
        return false;
    }
    return waitForScreen(screen);
}

bool ScreenKit::waitForState(const QString& state)
{
    // Polls the chart until the state is active or kStateWaitMs passes, processing events between
    // checks so that the chart can move.
    if (QTest::qWaitFor([this, &state] { return chart()->isActive(state); }, KT7Test::kStateWaitMs))
        return true;
    setProblem(QStringLiteral("the chart did not reach ") + state);
    return false;
}

bool ScreenKit::reload()
{
    // Calls the window's QML function show with the URL, the name and the viewmodel as variants; a
    // screen named X gives "qrc:/X.qml". If the viewmodel was deleted, the QPointer gives null.
    QMetaObject::invokeMethod(window(), "show",
                              Q_ARG(QVariant, QStringLiteral("qrc:/%1.qml").arg(m_screen)),
                              Q_ARG(QVariant, m_screen),
                              Q_ARG(QVariant, QVariant::fromValue(m_viewModel.data())));
    // The loader's item shows that the screen was made; a QML error leaves it null, and the
    // scene's warnings describe why.
    if (!screen()) {
        setProblem(QStringLiteral("screen %1 not made: %2").arg(m_screen, m_scene->warningText()));
        return false;
    }
    return true;
}

QStringList ScreenKit::warnings() const
{
    QStringList all;
    for (const QQmlError& warning : m_scene->warnings())
        all << warning.toString();
    all << m_log.qmlWarnings();
    // The engine and the captured log can report the same message; removeDuplicates keeps only its
    // first occurrence.
    all.removeDuplicates();
    return all;
}

} // namespace KT7Test
