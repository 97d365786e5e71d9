#ifndef KT7TEST_WALKKIT_H
#define KT7TEST_WALKKIT_H

#include <functional>
#include <memory>

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

#include "tests/support/logcapture.h"
#include "tests/support/methodfile/methodfile.h"
#include "tests/support/programrun/programrun.h"
#include "tests/support/screenkit/screendriver.h"

class ContextBase;

namespace KT7Test {

// Runs the walk's steps (a callable) in the test function: the walk must be
// ready, its steps pass, the program end with 0, no QML warning come and the
// instrument stay powered on.
#define KT7_WALK(walk, ...)                                                                        \
    do {                                                                                           \
        QVERIFY((walk).isValid());                                                                 \
        const int walkExit = (walk).run(__VA_ARGS__);                                              \
        if (QTest::currentTestFailed())                                                            \
            return;                                                                                \
        QVERIFY2(walkExit == 0, qPrintable((walk).problem()));                                     \
        QCOMPARE((walk).warnings(), QStringList());                                                \
        QVERIFY((walk).noPowerOff());                                                              \
    } while (false)

// A walk through the program as a newcomer takes it: the program's main
// body in-process on the desktop platform over a fresh copy of the data
// scripts/run prepares, the destructive tools faked, its window driven by
// taps and typing on the on-screen keyboard, a picture per step in
// "<build>/test-artifacts/walk/<walk>/NN-<screen>.png". The first picture
// is the program's first screen, taken the moment it is loaded (the
// start-up screen may give way before the steps could look). Needs a
// display (tests registered as SCREEN run under Xvfb).
// With KT7_WALK_INPUT=mouse in the environment every tap is a click of a
// desktop user's mouse instead, and the pictures go to "<walk>-mouse".
class Walk : public QObject
{
    Q_OBJECT

public:
    // Where the walk's pictures go.
    static QString artifactFolder(const QString& walk);
    // The input the environment chose for the walks.
    static ScreenDriver::Input chosenInput();

    explicit Walk(const QString& name);
    ~Walk() override;

    // The two tests the walks that need installed tests find stored:
    // "CRP" (product CRP1, lot L-100) and "HbA1c" (HBA2, L-200).
    static QList<MethodRow> storedTests();

    // The run data are prepared and the fakes first on PATH.
    bool isValid() const { return m_program.isValid(); }

    // Starts the program; once its window is up and active, the steps run
    // on its event loop. After them the program ends in clean mode (no
    // power-off). Returns the program's exit code; -1 with problem() when
    // the window never showed or its first screen could not be pictured.
    int run(const std::function<void()>& steps);

    // While the steps run.
    ScreenDriver& driver() { return *m_driver; }
    Kt7Startup::ProgramParts& parts() { return *m_parts; }
    ContextBase& context() { return m_parts->context; }
    // Stores storedTests() in the program's method database (the run data
    // hold none); false when one is refused.
    bool storeTests();
    // The name of the screen on show (the shell's loader state).
    QString screenName() const;
    // Waits until the window shows the named screen; false with problem() on time-out.
    bool waitFor(const QString& screen);
    // The next picture, "NN-<screen>.png", of the screen on show; false
    // with problem() when another screen came while it was taken.
    bool shot();
    // The next picture, "NN-<what>.png", of something taken otherwise (the
    // whole display with another program's window on it, say); also after run().
    bool keep(const QImage& picture, const QString& what);
    QString problem() const;
    // Taps the named control, waits for the screen it leads to and pictures
    // it; false with problem() when a step failed.
    bool tapTo(const QString& control, const QString& screen);
    // Holds the back button until the home screen shows, and pictures it.
    bool holdBackHome();
    // On the login screen: ADMIN's password (the settings' default) typed on
    // the on-screen keyboard and confirmed, until the home screen shows;
    // both screens pictured.
    bool logIn();
    // The numbers of the program's event-log rows, oldest first.
    QList<int> eventNumbers();
    // The pictures taken so far ("01-Initialize", ...).
    QStringList pictures() const { return m_pictures; }

    // Warnings that name a QML file, since the walk began.
    QStringList warnings() const { return m_log.qmlWarnings(); }
    FakeTools& tools() { return m_program.tools; }
    // The program's system root: the run data, KT7_SYSROOT of the run.
    TestSysroot& sysroot() { return m_program.sysroot; }
    // The label printer's tools answer as the desktop's stand-ins do: one
    // DYMO LabelWriter 450 on USB. The labels are painted into images.
    bool plugLabelPrinter();
    bool noPowerOff() const { return m_program.noPowerOff(); }

private slots:
    void firstScreenLoaded();

private:
    QString nextPictureName() const { return nextPictureName(screenName()); }
    QString nextPictureName(const QString& what) const;

    QString m_name;
    ScreenDriver::Input m_input;
    LogCapture m_log;
    ProgramRun m_program;
    std::unique_ptr<ScreenDriver> m_driver;
    Kt7Startup::ProgramParts* m_parts = nullptr;
    QStringList m_pictures;
    QString m_problem;
};

} // namespace KT7Test

#endif // KT7TEST_WALKKIT_H
