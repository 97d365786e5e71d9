#include "tests/support/scenesettle.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

#include "tests/support/statewait.h"

namespace KT7Test {

namespace {

// The "status" value of Image, AnimatedImage, BorderImage and Loader while they load.
const int kStatusLoading = 2;

} // namespace

bool SceneSettle::wait(QQuickWindow* window)
{
    if (!window)
        return false;
    if (!QTest::qWaitFor([window] { return !anyLoading(window->contentItem()); }, kStateWaitMs))
        return false;
    return frameSwapped(window);
}

bool SceneSettle::anyLoading(const QQuickItem* item)
{
    if (!item)
        return false;
    if ((item->inherits("QQuickImageBase") || item->inherits("QQuickLoader")) && item->isVisible()
        && item->property("status").toInt() == kStatusLoading)
        return true;
    const QList<QQuickItem*> children = item->childItems();
    for (const QQuickItem* child : children) {
        if (anyLoading(child))
            return true;
    }
    return false;
}

bool SceneSettle::frameSwapped(QQuickWindow* window)
{
    // A window that is not shown draws no frames; the picture renders its own.
    if (!window->isExposed())
        return true;
    QSignalSpy swapped(window, &QQuickWindow::frameSwapped);
    window->update();
    return swapped.wait(kStateWaitMs) || !swapped.isEmpty();
}

} // namespace KT7Test
