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

// One screen of the program in a real Qt Quick scene, driven as a person
// would: the shell's scene (the real screen controller, the program's
// import paths, context properties and on-screen keyboard) with a window of
// 480 x 273 that shows one screen, made from the program's resources with a
// viewmodel of the test's own; one touch device. Needs a display (tests
// registered as SCREEN run under Xvfb) and a KT7_SHELL_TEST_MAIN.
// Screenshots go to artifactFolder().
class ScreenKit : public ScreenDriver
{
public:
    // Where screenshots go: "<build>/test-artifacts/screens".
    static QString artifactFolder();

    explicit ScreenKit(ContextBase* context);
    ScreenController& controller() { return m_scene->controller(); }
    ~ScreenKit() override;

    // Shows "qrc:/<screen>.qml" with the viewmodel, active and exposed.
    // False with problem() on a QML error or a window that did not show.
    bool load(const QString& screen, QObject* viewModel);
    // Makes the screen anew from the viewmodel, as the shell does after an overlay.
    bool reload();

    // QML warnings and errors since the kit was made: every one fails a test.
    QStringList warnings() const;

private:
    LogCapture m_log;
    std::unique_ptr<ShellScene> m_scene;
    QString m_screen;
    QPointer<QObject> m_viewModel;
};

} // namespace KT7Test

#endif // KT7TEST_SCREENKIT_H
