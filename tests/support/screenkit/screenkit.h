#ifndef KT7TEST_SCREENKIT_H
#define KT7TEST_SCREENKIT_H

#include <functional>
#include <memory>

#include <QImage>
#include <QPointer>
#include <QQuickWindow>
#include <QString>
#include <QStringList>

#include "tests/support/logcapture.h"
#include "tests/support/shellscene/shellscene.h"

class ContextBase;
class QQuickItem;
class QTouchDevice;

namespace KT7Test {

// The program's screens in a real Qt Quick scene, driven as a person
// would: the shell's scene (the real screen controller, the program's
// import paths, context properties and on-screen keyboard) with a window of
// 480 x 273 and one touch device. The window shows either one screen, made
// from the program's resources with a viewmodel of the test's own (load),
// or it is the program's own window, whose screens follow the navigation
// chart (open, waitForScreen). Needs a display (tests registered as SCREEN
// run under Xvfb) and a KT7_SHELL_TEST_MAIN.
class ScreenKit
{
public:
    enum class Window { OneScreen, Program };

    // Where screenshots go: "<build>/test-artifacts/screens".
    static QString artifactFolder();

    explicit ScreenKit(ContextBase* context, Window window = Window::OneScreen);
    ~ScreenKit();
    ScreenKit(const ScreenKit&) = delete;
    ScreenKit& operator=(const ScreenKit&) = delete;

    // Shows "qrc:/<screen>.qml" with the viewmodel, active and exposed.
    // False with problem() on a QML error or a window that did not show.
    bool load(const QString& screen, QObject* viewModel);
    // Makes the screen anew from the viewmodel, as the shell does after an overlay.
    bool reload();

    // The program's window: waits until the named screen is shown and drawn
    // in the active window; false with problem() when it is not.
    bool waitForScreen(const QString& name);
    // Leads the chart from its first screen to the state by its events and
    // waits for the state's screen.
    bool open(const QString& state, const QString& screen);
    // Whether the chart reaches the state within a generous time.
    bool waitForState(const QString& state);

    ScreenController& controller() { return m_scene->controller(); }
    Uistatemachine* chart() const { return m_scene->chart(); }
    ShellScene& scene() { return *m_scene; }

    // The named item; null with problem() when it is missing, invisible,
    // outside the window or overlapping another named control.
    QQuickItem* find(const QString& objectName);
    // The named item below parent, without the layout checks.
    static QQuickItem* child(QQuickItem* parent, const QString& objectName);
    QString problem() const { return m_problem; }

    void tap(const QQuickItem* item);
    void tapAt(const QPointF& windowPoint);
    void hold(const QQuickItem* item, int milliseconds = 1100);
    // Types by tapping the keys of the shown on-screen keyboard (shift for
    // capitals, the symbol layer for digits and signs); false with
    // problem() when a key is missing or the keyboard is not shown.
    bool type(const QString& text);
    // Taps the keyboard's backspace key count times.
    bool erase(int count);
    // The keyboard's key with this text on the shown layer, or null.
    QQuickItem* key(const QString& text) const;

    // Saves the window as "<name>.png" in artifactFolder(); false when it
    // could not be saved or shows one colour only.
    bool screenshot(const QString& name);

    // The texts of the screen's visible text items.
    QStringList shownTexts() const;

    // QML warnings and errors since the kit was made: every one fails a test.
    QStringList warnings() const;

    QQuickWindow* window() const { return m_window; }
    QQuickItem* screen() const;

private:
    bool activate();
    QQuickItem* keyboardPanel() const;
    QQuickItem* keyWhere(const std::function<bool(QQuickItem*)>& match) const;
    bool tapKey(QQuickItem* key);
    bool overlapsNamedControl(QQuickItem* item, QString* other) const;

    LogCapture m_log;
    std::unique_ptr<ShellScene> m_scene;
    QPointer<QQuickWindow> m_window;
    QTouchDevice* m_touch = nullptr;
    QString m_screen;
    QPointer<QObject> m_viewModel;
    QString m_problem;
};

} // namespace KT7Test

#endif // KT7TEST_SCREENKIT_H
