/*
 * Drives one shared ScreenContext through the Qt Test life cycle: built with the subclass's
 * settings hook, checked and prepared once, reset before each case, destroyed after the last.
 */
#include "tests/support/screencontext/screencontexttest.h"

#include <QtTest>

namespace KT7Test {

void ScreenContextTest::initTestCase()
{
    qRegisterMetaType<Global::NotificationType>();
    m_context = std::make_unique<ScreenContext>([this](ScreenContext& context) { editSettings(context); });
    QVERIFY(m_context->isValid());
    prepare(*m_context);
}

void ScreenContextTest::init()
{
    QVERIFY(m_context->reset());
}

void ScreenContextTest::cleanupTestCase()
{
    m_context.reset();
}

} // namespace KT7Test
