/*
 * Brings up the program's UI through initUI in a QML engine that the scene owns, and gives tests
 * ways to find items, tap, grab pictures, and wait on screens and chart states. The constructor
 * collects every engine warning. It watches the screenLoader item to note each newly loaded
 * screen's name in order, then waits up to 30 s for the window to be exposed. waitForScreen
 * refuses to wait when that failed. prepareProcess must run before the QGuiApplication is made.
 */
#include "tests/support/shellscene/shellscene.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include "gui/controller/userinterfacestart.h"
#include "gui/controls/uicontrolsresources.h"
#include "tests/support/chartpaths.h"
#include "tests/support/quickscene.h"
#include "tests/support/scenesettle.h"
#include "tests/support/statewait.h"

namespace KT7Test {

void ShellScene::prepareProcess()
{
    Kt7Controls::setKeyboardEnvironment();
    // The scene graph backend must be chosen before any Qt Quick window exists; the software
    // backend renders without a GPU.
    QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
}

ShellScene::ShellScene(ContextBase& context, const QUrl& mainQml)
{
    // Connected before initUI, so warnings from loading the main QML are kept too.
    QObject::connect(&m_engine, &QQmlEngine::warnings,
                     [this](const QList<QQmlError>& warnings) { m_warnings << warnings; });
    m_initResult = Kt7Startup::initUI(&m_controller, &m_engine, &context, mainQml);
    if (QQuickItem* loader = find("screenLoader")) {
        // A new screen joins the loader as its child item.
        QObject::connect(loader, &QQuickItem::childrenChanged, [this, loader] {
            const QList<QQuickItem*> children = loader->childItems();
            // The signal fires on any change of children. Removals, or the same last item again,
            // add no name; children [A] followed by [A, B] add only B's name.
            if (children.isEmpty() || children.last() == m_lastLoaded)
                return;
            m_lastLoaded = children.last();
            m_loaded << m_lastLoaded->property("name").toString();
        });
    }
    if (QQuickWindow* shown = window())
        m_exposed = QTest::qWaitForWindowExposed(shown, 30000);
}

ShellScene::~ShellScene()
{
    // The window goes before the controller its bindings read.
    qDeleteAll(m_engine.rootObjects());
}

QQuickWindow* ShellScene::window() const
{
    const QList<QObject*> roots = m_engine.rootObjects();
    // The first root object is taken as the window; if it is not a QQuickWindow, the result is
    // null.
    return roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(roots.first());
}

QQuickItem* ShellScene::screen() const
{
    QQuickItem* loader = find("screenLoader");
    // The loader's item property, which is null while no screen has loaded.
    return loader ? loader->property("item").value<QQuickItem*>() : nullptr;
}

QString ShellScene::screenName() const
{
    QQuickItem* shown = screen();
    return shown ? shown->property("name").toString() : QString();
}

bool ShellScene::waitForScreen(const QString& name)
{
    QQuickWindow* shown = window();
    // A window that was never exposed fails at once instead of waiting.
    if (!shown || !m_exposed)
        return false;
    if (!QTest::qWaitFor([this, &name] { return screenName() == name; }, KT7Test::kStateWaitMs))
        return false;
    // One frame with the screen in it.
    QSignalSpy swapped(shown, &QQuickWindow::frameSwapped);
    shown->update();
    // count() also accepts a frame that was swapped before wait() began.
    return swapped.wait(KT7Test::kStateWaitMs) || swapped.count() > 0;
}

bool ShellScene::submit(const QStringList& events)
{
    for (const QString& event : events) {
        // Stops at the first event the chart did not settle on; later events are not sent.
        if (!submitAndSettle(*chart(), event))
            return false;
    }
    return true;
}

bool ShellScene::walkTo(const QString& state)
{
    return walk(*chart(), stepsTo(state));
}

QQuickItem* ShellScene::find(const QString& objectName) const
{
    // Only what is in the window: items a loader let go may linger as
    // QObject children until they are deleted.
    QQuickWindow* shown = window();
    // Searched breadth first from the content item, so the shallowest match wins. Without a window
    // the list is {null}, and the loop ends at once.
    QList<QQuickItem*> level{shown ? shown->contentItem() : nullptr};
    while (!level.isEmpty() && level.first()) {
        QList<QQuickItem*> next;
        for (QQuickItem* item : level) {
            if (item->objectName() == objectName)
                return item;
            next << item->childItems();
        }
        level = next;
    }
    return nullptr;
}

void ShellScene::tap(const QQuickItem* item)
{
    // Taps the item's centre in scene coordinates, rounded to whole pixels; a 100 x 40 item at
    // scene point 10,20 is tapped at 60,40.
    tapAt(item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

void ShellScene::tapAt(const QPoint& windowPoint)
{
    // A mouse click only, with no touch event.
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, windowPoint);
}

QImage ShellScene::grab(const QString& name)
{
    // Asynchronous images and the latest frame must have arrived.
    if (!SceneSettle::wait(window()))
        qWarning() << "the scene did not settle for the picture" << name;
    // The picture is taken and saved even when the scene did not settle; only a warning marks that
    // case.
    const QImage image = window()->grabWindow();
    QuickScene::saveScreenshot(image, name);
    return image;
}

QString ShellScene::warningText() const
{
    QStringList lines;
    for (const QQmlError& warning : m_warnings)
        lines << warning.toString();
    // Empty when the engine has given no warnings.
    return lines.join('\n');
}

} // namespace KT7Test
