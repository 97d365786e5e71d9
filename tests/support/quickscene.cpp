/*
 * Shows a QML item made from text in a QQuickView and drives it with synthetic mouse events. load
 * creates the component, parents the item to the view's content and waits until the window is
 * exposed; find searches direct children, then deeper, then QObject children; tap and hold press
 * at an item's centre mapped to scene coordinates; screenshot waits for the scene to settle before
 * grabbing and saving.
 */
#include "tests/support/quickscene.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>

#include "tests/support/scenesettle.h"

namespace KT7Test {

QuickScene::QuickScene(const QStringList& importPaths)
{
    for (const QString& path : importPaths)
        m_view.engine()->addImportPath(path);
    m_view.setResizeMode(QQuickView::SizeViewToRootObject);
}

QuickScene::~QuickScene()
{
    delete m_root;
}

bool QuickScene::load(const QByteArray& qml, const QSize& size)
{
    QQmlComponent component(m_view.engine());
    // The qrc URL gives relative imports and error messages a base inside the resources.
    component.setData(qml, QUrl(QStringLiteral("qrc:/kt7test/Scene.qml")));
    QObject* object = component.create();
    // m_root is owned here and deleted by the destructor, not by the view.
    m_root = qobject_cast<QQuickItem*>(object);
    if (!m_root) {
        delete object;
        m_error = component.errorString();
        return false;
    }
    m_root->setSize(size);
    m_root->setParentItem(m_view.contentItem());
    m_view.resize(size);
    m_view.show();
    if (!QTest::qWaitForWindowExposed(&m_view)) {
        m_error = QStringLiteral("window not exposed");
        return false;
    }
    return true;
}

QQuickItem* QuickScene::find(const QString& objectName) const
{
    return m_root ? find(m_root, objectName) : nullptr;
}

QQuickItem* QuickScene::find(QQuickItem* parent, const QString& objectName)
{
    // Direct children are checked before any deeper match.
    const QList<QQuickItem*> children = parent->childItems();
    for (QQuickItem* child : children) {
        if (child->objectName() == objectName)
            return child;
    }
    for (QQuickItem* child : children) {
        if (QQuickItem* found = find(child, objectName))
            return found;
    }
    // Falls back to QObject children, which include items not in the child item list.
    return parent->findChild<QQuickItem*>(objectName);
}

QPoint QuickScene::centreOf(const QQuickItem* item) const
{
    // A 100 by 40 item at scene position 10, 20 gives 60, 40.
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

void QuickScene::tap(const QQuickItem* item)
{
    tapAt(centreOf(item));
}

void QuickScene::tapAt(const QPoint& windowPoint)
{
    QTest::mouseClick(&m_view, Qt::LeftButton, Qt::NoModifier, windowPoint);
}

void QuickScene::hold(const QQuickItem* item, int milliseconds)
{
    const QPoint point = centreOf(item);
    QTest::mousePress(&m_view, Qt::LeftButton, Qt::NoModifier, point);
    QTest::qWait(milliseconds);
    // A loaded machine may end the wait without a turn of the event loop past
    // the hold time: one more before the release lets the hold timer fire.
    QCoreApplication::processEvents();
    QTest::mouseRelease(&m_view, Qt::LeftButton, Qt::NoModifier, point);
}

QImage QuickScene::screenshot(const QString& name)
{
    // Asynchronous images and the first frame must have arrived.
    if (!SceneSettle::wait(&m_view))
        qWarning() << "the scene did not settle for the picture" << name;
    const QImage image = m_view.grabWindow();
    saveScreenshot(image, name);
    return image;
}

void QuickScene::saveScreenshot(const QImage& image, const QString& name)
{
    const QDir folder(QCoreApplication::applicationDirPath());
    folder.mkpath(QStringLiteral("screenshots"));
    // A picture already saved under the same name is overwritten.
    image.save(folder.filePath(QStringLiteral("screenshots/%1.png").arg(name)));
}

} // namespace KT7Test
