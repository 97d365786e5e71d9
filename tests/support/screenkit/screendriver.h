#ifndef KT7TEST_SCREENDRIVER_H
#define KT7TEST_SCREENDRIVER_H

#include <functional>

#include <QImage>
#include <QPointF>
#include <QQuickItem>
#include <QPointer>
#include <QQuickWindow>
#include <QString>
#include <QStringList>
#include <QtTest>

class QQuickItem;
class QTouchDevice;

namespace KT7Test {

// Fails the test with the driver's reason when the named item is not there to use.
#define KT7_FIND(driver, name)                                                                     \
    [&]() {                                                                                        \
        QQuickItem* found = (driver).find(name);                                                   \
        if (!found)                                                                                \
            QTest::qFail(qPrintable((driver).problem()), __FILE__, __LINE__);                      \
        return found;                                                                              \
    }()

// Taps the named item, or fails the test with the driver's reason.
#define KT7_TAP(driver, name)                                                                      \
    do {                                                                                           \
        QQuickItem* tapped = (driver).find(name);                                                  \
        QVERIFY2(tapped, qPrintable((driver).problem()));                                          \
        (driver).tap(tapped);                                                                      \
    } while (false)

// Uses the screen a window shows (the item of its "screenLoader") as a
// person would: finds controls by objectName, taps them with one touch
// device (or clicks them with a mouse), types on the on-screen keyboard and
// takes pictures. The window must be active, else the keyboard types nothing.
class ScreenDriver
{
public:
    // What a tap is: a finger on the touch screen, or a desktop user's mouse
    // (moved there, pressed and released; no touch event at all).
    enum class Input { Touch, Mouse };

    // Pictures go to shotFolder.
    explicit ScreenDriver(const QString& shotFolder, QQuickWindow* window = nullptr);
    virtual ~ScreenDriver();
    ScreenDriver(const ScreenDriver&) = delete;
    ScreenDriver& operator=(const ScreenDriver&) = delete;

    QQuickWindow* window() const { return m_window; }
    Input input() const { return m_input; }
    void setInput(Input input) { m_input = input; }
    // The screen the window shows, or null.
    QQuickItem* screen() const;

    // The named item; null with problem() when it is missing, invisible,
    // outside the window or overlapping another named control.
    QQuickItem* find(const QString& objectName);
    // The named item below parent, without the layout checks.
    static QQuickItem* child(QQuickItem* parent, const QString& objectName);
    QString problem() const { return m_problem; }

    // With the input() chosen: a touch, or a click of the left mouse button.
    void tap(const QQuickItem* item);
    void tapAt(const QPointF& windowPoint);
    void hold(const QQuickItem* item, int milliseconds = 1100);
    // Pressed at from, moved to to in steps and lifted (window points).
    void drag(const QPointF& from, const QPointF& to, int steps = 20);
    // Types by tapping the keys of the shown on-screen keyboard (shift for
    // capitals, the symbol layer for digits and signs); false with
    // problem() when a key is missing or the keyboard is not shown.
    bool type(const QString& text);
    // Taps the keyboard's backspace key count times.
    bool erase(int count);
    // The keyboard's key with this text on the shown layer, or null.
    QQuickItem* key(const QString& text) const;
    // The key that sends this Qt key (Qt::Key_Return, ...) on the shown layer, or null.
    QQuickItem* keyFor(int qtKey) const;
    // The keyboard's own key that hides it, or null.
    QQuickItem* hideKey() const;

    // Saves the window as "<name>.png" in the picture folder; false when it
    // could not be saved or shows one colour only.
    bool screenshot(const QString& name);
    // The same, of the window as it is at this moment (no events run first).
    bool pictureNow(const QString& name);
    // Saves a picture as "<name>.png" in folder; false with the reason in
    // problem when it could not be saved or shows one colour only.
    static bool savePicture(const QImage& image, const QString& folder, const QString& name, QString* problem);

    // The texts of the screen's visible text items.
    QStringList shownTexts() const;
    // Empty when each visible text item of the screen shows its text whole:
    // not cut by its line count or elision, no wider than its own box and
    // drawn inside the window; otherwise the first that does not, and how.
    QString cutText() const;
    // Where a text item draws its text, in the scene.
    static QRectF drawnRect(const QQuickItem* text);

protected:
    void setWindow(QQuickWindow* window) { m_window = window; }
    void setProblem(const QString& problem) { m_problem = problem; }

private:
    QQuickItem* keyboardPanel() const;
    QQuickItem* keyWhere(const std::function<bool(QQuickItem*)>& match) const;
    // Waits until the on-screen keyboard shows its keys.
    bool waitForKeys();
    bool tapKey(QQuickItem* key);
    bool overlapsNamedControl(QQuickItem* item, QString* other) const;
    void press(const QPoint& point);
    void moveTo(const QPoint& point);
    void release(const QPoint& point);

    QString m_shotFolder;
    QPointer<QQuickWindow> m_window;
    QTouchDevice* m_touch = nullptr;
    Input m_input = Input::Touch;
    QString m_problem;
};

// A property of the named item; the driver's reason when it is not there to see.
inline QVariant shownProperty(ScreenDriver& driver, const QString& name, const char* property)
{
    QQuickItem* item = driver.find(name);
    return item ? item->property(property) : QVariant(driver.problem());
}

} // namespace KT7Test

#endif // KT7TEST_SCREENDRIVER_H
