#ifndef KT7TEST_SHELLSCENE_H
#define KT7TEST_SHELLSCENE_H

#include <QGuiApplication>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QQmlApplicationEngine>
#include <QQmlError>
#include <QStringList>
#include <QUrl>

#include "gui/controller/screencontroller.h"

class ContextBase;
class QQuickItem;
class QQuickWindow;

namespace KT7Test {

// The program's main window as initUI brings it up: the real screen
// controller over the test's context, the program's import paths, context
// properties and keyboard environment, in its 480 x 273 window on a display
// (see support/display/run-on-display). The chart is started; its first
// state is entered once events are processed.
class ShellScene
{
public:
    // Before the application object exists: the program's keyboard
    // environment and renderer (see KT7_SHELL_TEST_MAIN).
    static void prepareProcess();

    explicit ShellScene(ContextBase& context, const QUrl& mainQml = QUrl("qrc:/main.qml"));
    ~ShellScene();
    ShellScene(const ShellScene&) = delete;
    ShellScene& operator=(const ShellScene&) = delete;

    // initUI's result: 0 when the controller and the window came up.
    int initResult() const { return m_initResult; }
    ScreenController& controller() { return m_controller; }
    QQmlApplicationEngine& engine() { return m_engine; }
    Uistatemachine* chart() const { return m_controller.getStateMachine(); }
    QQuickWindow* window() const;

    // The screen object the window shows now; null while none.
    QQuickItem* screen() const;
    // Its name property, or an empty text.
    QString screenName() const;
    // Every screen name loaded so far, in order.
    QStringList loadedScreens() const { return m_loaded; }
    // Waits until the named screen is shown and drawn.
    bool waitForScreen(const QString& name);
    // Submits the events one by one, each processed before the next; false
    // when the chart did not take one within the shared ceiling.
    bool submit(const QStringList& events);
    // Submits the events of the way to the state (see walk in chartpaths.h)
    // and waits for it; false when it is not reached.
    bool walkTo(const QString& state);

    // The first item with this objectName in the window.
    QQuickItem* find(const QString& objectName) const;
    void tap(const QQuickItem* item);
    void tapAt(const QPoint& windowPoint);
    // A picture of the window, also saved (QuickScene::saveScreenshot).
    QImage grab(const QString& name);

    // What the engine warned about since the start.
    QList<QQmlError> warnings() const { return m_warnings; }
    QString warningText() const;

private:
    ScreenController m_controller;
    QQmlApplicationEngine m_engine;
    int m_initResult = -1;
    bool m_exposed = false;
    QStringList m_loaded;
    const QQuickItem* m_lastLoaded = nullptr;
    QList<QQmlError> m_warnings;
};

} // namespace KT7Test

// A Qt Test main whose application starts with the program's keyboard
// environment and renderer.
#define KT7_SHELL_TEST_MAIN(TestObject)                        \
    int main(int argc, char** argv)                            \
    {                                                          \
        KT7Test::ShellScene::prepareProcess();                 \
        QGuiApplication app(argc, argv);                       \
        app.setAttribute(Qt::AA_Use96Dpi, true);               \
        TestObject test;                                       \
        QTEST_SET_MAIN_SOURCE_PATH                             \
        return QTest::qExec(&test, argc, argv);                \
    }

#endif // KT7TEST_SHELLSCENE_H
