#ifndef KT7TEST_SCREENKIT_H
#define KT7TEST_SCREENKIT_H

#include <memory>

#include <QPointer>
#include <QString>
#include <QStringList>

#include "tests/support/logcapture.h"
#include "tests/support/screenkit/screendriver.h"
#include "tests/support/shellscene/shellscene.h"

class ContextBase;

namespace KT7Test {

// The program's screens in a real Qt Quick scene, driven as a person
// would: the shell's scene (the real screen controller, the program's
// import paths, context properties and on-screen keyboard) with a window of
// 480 x 273 and one touch device. The window shows either one screen, made
// from the program's resources with a viewmodel of the test's own (load),
// or it is the program's own window, whose screens follow the navigation
// chart (open, waitForScreen). Needs a display (tests registered as SCREEN
// run under Xvfb) and a KT7_SHELL_TEST_MAIN. Screenshots go to
// artifactFolder().
class ScreenKit : public ScreenDriver
{
public:
    enum class Window { OneScreen, Program };

    // Where screenshots go: "<build>/test-artifacts/screens".
    static QString artifactFolder();

    explicit ScreenKit(ContextBase* context, Window window = Window::OneScreen);
    ~ScreenKit() override;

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

    // QML warnings and errors since the kit was made: every one fails a test.
    QStringList warnings() const;

private:
    bool activate();

    LogCapture m_log;
    std::unique_ptr<ShellScene> m_scene;
    QString m_screen;
    QPointer<QObject> m_viewModel;
};

} // namespace KT7Test

#endif // KT7TEST_SCREENKIT_H
