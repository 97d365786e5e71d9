#ifndef KT7TEST_QUICKSCENE_H
#define KT7TEST_QUICKSCENE_H

#include <QByteArray>
#include <QImage>
#include <QQuickView>
#include <QScopedPointer>
#include <QString>

class QQuickItem;

namespace KT7Test {

// A real window showing one QML item made from source text, for tests that
// tap and type on screens and controls. Runs on a display (see
// support/display/run-on-display); the software renderer draws it.
class QuickScene
{
public:
    explicit QuickScene(const QStringList& importPaths = QStringList());
    ~QuickScene();
    QuickScene(const QuickScene&) = delete;
    QuickScene& operator=(const QuickScene&) = delete;

    // Makes the item, shows it in a window of its size and waits until the
    // window is on screen. False with errorString() on a QML error.
    bool load(const QByteArray& qml, const QSize& size = QSize(480, 273));
    QString errorString() const { return m_error; }

    QQuickView& view() { return m_view; }
    QQuickItem* root() const { return m_root; }
    // The first item below the root with this objectName, in the visual tree
    // (where repeated items live) as well as among the QObject children.
    QQuickItem* find(const QString& objectName) const;
    static QQuickItem* find(QQuickItem* parent, const QString& objectName);
    // The item's centre in window coordinates.
    QPoint centreOf(const QQuickItem* item) const;

    void tap(const QQuickItem* item);
    void tapAt(const QPoint& windowPoint);
    // Holds a press on the item for the given time.
    void hold(const QQuickItem* item, int milliseconds);

    // A picture of the window; saved under the test program's folder in
    // "screenshots/<name>.png" for a person to look at.
    QImage screenshot(const QString& name);
    // Saves a picture as "screenshots/<name>.png" under the test program's folder.
    static void saveScreenshot(const QImage& image, const QString& name);

private:
    QQuickView m_view;
    QQuickItem* m_root = nullptr;
    QString m_error;
};

} // namespace KT7Test

#endif // KT7TEST_QUICKSCENE_H
