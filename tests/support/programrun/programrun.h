#ifndef KT7TEST_PROGRAMRUN_H
#define KT7TEST_PROGRAMRUN_H

#include <QByteArray>
#include <QList>
#include <QString>

#include "gui/controller/programmain.h"
#include "tests/support/faketools.h"
#include "tests/support/programlogcapture.h"
#include "tests/support/programrun/platformvariable.h"
#include "tests/support/programrun/watchedcontext.h"
#include "tests/support/testsysroot.h"

class QQuickWindow;

namespace KT7Test {

// Everything of one in-process run of the program: its system root (for
// the desktop platform filled as scripts/run prepares it, the build's
// languages included, so the back end starts without error), the destructive tools faked, KT7_PLATFORM, the
// watched context and the program log. Needs no application object: the
// program makes its own.
class ProgramRun
{
public:
    // platform: the value of KT7_PLATFORM ("desktop"), null for none.
    explicit ProgramRun(const QByteArray& platform);

    // The fakes are first on PATH and the run data, if asked for, prepared.
    bool isValid() const;

    // The program's main body with these arguments after the program name.
    int run(QList<QByteArray> arguments, Kt7Startup::ProgramOptions options = Kt7Startup::ProgramOptions());

    // The power-off command never ran (a detached start would have arrived by now).
    bool noPowerOff() const;

    // The program's main window, or null.
    static QQuickWindow* window(const Kt7Startup::ProgramParts& parts);
    // The name of the screen the window shows; empty while there is none.
    static QString screenName(const Kt7Startup::ProgramParts& parts);

    TestSysroot sysroot;
    FakeTools tools;
    ContextRecord record;
    ProgramLogCapture programLog;

private:
    PlatformVariable m_platform;
    bool m_prepared = true;
};

} // namespace KT7Test

#endif // KT7TEST_PROGRAMRUN_H
