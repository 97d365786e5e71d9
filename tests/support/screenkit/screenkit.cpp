#include "tests/support/screenkit/screenkit.h"

#include <QQuickWindow>
#include <QTest>

// Outside any namespace, as Q_INIT_RESOURCE requires.
static void initScreenKitResources()
{
    Q_INIT_RESOURCE(screenkit);
}

namespace KT7Test {

QString ScreenKit::artifactFolder()
{
    return QStringLiteral(KT7_TEST_ARTIFACTS "/screens");
}

ScreenKit::ScreenKit(ContextBase* context)
    : ScreenDriver(artifactFolder())
{
    initScreenKitResources();
    m_scene = std::make_unique<ShellScene>(*context, QUrl(QStringLiteral("qrc:/kt7test/ScreenWindow.qml")));
    setWindow(m_scene->window());
}

ScreenKit::~ScreenKit() = default;

bool ScreenKit::load(const QString& screen, QObject* viewModel)
{
    m_screen = screen;
    m_viewModel = viewModel;
    if (!window()) {
        setProblem(QStringLiteral("window not made: ") + m_scene->warningText());
        return false;
    }
    // Xvfb has no window manager: without activation the keyboard types nothing.
    window()->requestActivate();
    if (!QTest::qWaitForWindowExposed(window()) || !QTest::qWaitForWindowActive(window())) {
        setProblem(QStringLiteral("window not shown"));
        return false;
    }
    return reload();
}

bool ScreenKit::reload()
{
    QMetaObject::invokeMethod(window(), "show",
                              Q_ARG(QVariant, QStringLiteral("qrc:/%1.qml").arg(m_screen)),
                              Q_ARG(QVariant, m_screen),
                              Q_ARG(QVariant, QVariant::fromValue(m_viewModel.data())));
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
    all.removeDuplicates();
    return all;
}

} // namespace KT7Test
