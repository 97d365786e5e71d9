#ifndef KT7TEST_PROGRAMWINDOWTEST_H
#define KT7TEST_PROGRAMWINDOWTEST_H

#include <memory>

#include "tests/support/screencontext/screencontexttest.h"
#include "tests/support/screenkit/screenkit.h"

namespace KT7Test {

// The base of a Qt Test class whose cases drive the program's own window
// over one shared screen context: before each case the context is reset
// and the window made anew at its first screen, "Initialize"; after it,
// every QML warning the case caused fails it.
class ProgramWindowTest : public ScreenContextTest
{
    Q_OBJECT
protected:
    ScreenKit& kit() { return *m_kit; }
    // Runs before each case's window is made, after the context's reset.
    virtual void prepareCase(ScreenContext&) {}

protected slots:
    void init();
    void cleanup();

private:
    std::unique_ptr<ScreenKit> m_kit;
};

} // namespace KT7Test

#endif // KT7TEST_PROGRAMWINDOWTEST_H
