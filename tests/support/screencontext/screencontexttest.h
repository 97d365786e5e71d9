#ifndef KT7TEST_SCREENCONTEXTTEST_H
#define KT7TEST_SCREENCONTEXTTEST_H

#include <memory>

#include <QObject>

#include "tests/support/screencontext/screencontext.h"

namespace KT7Test {

// The base of a Qt Test class whose cases share one screen context (its
// collection starts slowly): made before the first case, reset before
// each, gone after the last.
class ScreenContextTest : public QObject
{
    Q_OBJECT
protected:
    ScreenContext& context() { return *m_context; }
    // Runs once the context is made, for what every case needs.
    virtual void prepare(ScreenContext&) {}
    // Changes the settings before the collection starts.
    virtual void editSettings(ScreenContext&) {}

    // Protected, so that a base of more shared set-up can run them too.
protected slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

private:
    std::unique_ptr<ScreenContext> m_context;
};

} // namespace KT7Test

#endif // KT7TEST_SCREENCONTEXTTEST_H
