/*
 * Builds a fresh program window for each case after the shared context's reset, and fails the case
 * on any QML warning it caused.
 */
#include "tests/support/screenkit/programwindowtest.h"

#include <QtTest>

namespace KT7Test {

void ProgramWindowTest::init()
{
    ScreenContextTest::init();
    // A failed reset has already failed the case, so no window is built on a broken context.
    if (QTest::currentTestFailed())
        return;
    prepareCase(context());
    m_kit = std::make_unique<ScreenKit>(&context(), ScreenKit::Window::Program);
    QVERIFY2(m_kit->waitForScreen(QStringLiteral("Initialize")), qPrintable(m_kit->problem()));
}

void ProgramWindowTest::cleanup()
{
    if (!m_kit)
        return;
    // The warnings are read while the kit still exists.
    const QStringList warnings = m_kit->warnings();
    // The window goes before the next case's is made.
    m_kit.reset();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
}

} // namespace KT7Test
