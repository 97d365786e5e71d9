/*
 * Drives a Quick window the way an operator would. It finds named items inside the screen that the
 * loader called screenLoader currently shows, and hands out a control only when it is visible,
 * inside the window and not covered by another named control. Taps, holds and drags go out as
 * touch or mouse events depending on m_input, and typing goes through the on-screen keyboard's
 * keys, recognised by their properties. Each failing method writes its reason into m_problem, so a
 * caller reads it right after a false or null result.
 */
#include "tests/support/screenkit/screendriver.h"
#include "tests/support/scenesettle.h"
#include "tests/support/statewait.h"

#include <QDir>
#include <QQuickItem>
#include <QTest>

namespace KT7Test {

namespace {

// The one touch point id; a press, its moves and its release must share it to form one gesture.
const int kTouchPoint = 0;

// Only items with an objectName count, so unnamed items never count as covering a control.
bool isNamedControl(const QQuickItem* item)
{
    return !item->objectName().isEmpty()
           && (item->inherits("QQuickAbstractButton") || item->inherits("QQuickMouseArea")
               || item->inherits("QQuickTextInput") || item->inherits("QQuickTextField"));
}

// An item counts as its own ancestor, so overlapsNamedControl also skips the item itself.
bool isAncestor(const QQuickItem* ancestor, const QQuickItem* item)
{
    for (const QQuickItem* up = item; up; up = up->parentItem()) {
        if (up == ancestor)
            return true;
    }
    return false;
}

QRectF sceneRect(const QQuickItem* item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// Depth-first with each parent before its children, so child() returns the first match in that
// order.
void collect(QQuickItem* parent, QList<QQuickItem*>& items)
{
    for (QQuickItem* child : parent->childItems()) {
        items << child;
        collect(child, items);
    }
}

} // namespace

ScreenDriver::ScreenDriver(const QString& shotFolder, QQuickWindow* window)
    : m_shotFolder(shotFolder)
    , m_window(window)
    , m_touch(QTest::createTouchDevice())
{
}

ScreenDriver::~ScreenDriver() = default;

// Null when there is no window, no loader, or the loader has nothing loaded.
QQuickItem* ScreenDriver::screen() const
{
    QQuickItem* loader = m_window ? child(m_window->contentItem(), QStringLiteral("screenLoader")) : nullptr;
    return loader ? loader->property("item").value<QQuickItem*>() : nullptr;
}

// Searches the visual tree first, then falls back to findChild over the QObject children of parent
// for items that the visual tree does not reach.
QQuickItem* ScreenDriver::child(QQuickItem* parent, const QString& objectName)
{
    if (!parent)
        return nullptr;
    QList<QQuickItem*> items;
    collect(parent, items);
    for (QQuickItem* item : items) {
        if (item->objectName() == objectName)
            return item;
    }
    return parent->findChild<QQuickItem*>(objectName);
}

// The checks run in order (missing, hidden or zero-sized, outside the window, overlapping) and the
// first one that fails sets m_problem; e.g. an item at scene x -4 lies outside an 800-wide window
// even though it is visible.
QQuickItem* ScreenDriver::find(const QString& objectName)
{
    QQuickItem* item = child(screen(), objectName);
    if (!item) {
        m_problem = objectName + QStringLiteral(" is missing");
        return nullptr;
    }
    if (!item->isVisible() || item->width() <= 0 || item->height() <= 0) {
        m_problem = objectName + QStringLiteral(" is not visible");
        return nullptr;
    }
    const QRectF rect = sceneRect(item);
    const QRectF window(0, 0, m_window->width(), m_window->height());
    if (!window.contains(rect)) {
        m_problem = QStringLiteral("%1 lies outside the window: %2,%3 %4x%5")
                        .arg(objectName)
                        .arg(rect.x())
                        .arg(rect.y())
                        .arg(rect.width())
                        .arg(rect.height());
        return nullptr;
    }
    QString other;
    if (overlapsNamedControl(item, &other)) {
        m_problem = objectName + QStringLiteral(" overlaps ") + other;
        return nullptr;
    }
    return item;
}

// Only the item's own rect is shrunk: a 100x40 button at 0,0 is tested as 1,1 98x38, so a
// neighbour starting at x 100 does not count.
bool ScreenDriver::overlapsNamedControl(QQuickItem* item, QString* other) const
{
    QList<QQuickItem*> items;
    collect(screen(), items);
    // A pixel of shadow or rounding is no overlap.
    const QRectF rect = sceneRect(item).adjusted(1, 1, -1, -1);
    for (QQuickItem* control : items) {
        // Containers of the item and items inside it are skipped, since they share its area by
        // nature.
        if (!isNamedControl(control) || !control->isVisible() || isAncestor(control, item)
            || isAncestor(item, control))
            continue;
        if (rect.intersects(sceneRect(control))) {
            *other = control->objectName();
            return true;
        }
    }
    return false;
}

// Taps the centre of the item in scene coordinates, which are the window coordinates for the
// content item's tree.
void ScreenDriver::tap(const QQuickItem* item)
{
    tapAt(item->mapToScene(QPointF(item->width() / 2, item->height() / 2)));
}

void ScreenDriver::press(const QPoint& point)
{
    if (m_input == Input::Touch) {
        QTest::touchEvent(m_window, m_touch).press(kTouchPoint, point, m_window);
        return;
    }
    // A mouse comes to the point before it presses.
    QTest::mouseMove(m_window, point);
    QTest::mousePress(m_window, Qt::LeftButton, Qt::NoModifier, point);
}

void ScreenDriver::moveTo(const QPoint& point)
{
    if (m_input == Input::Touch)
        QTest::touchEvent(m_window, m_touch).move(kTouchPoint, point, m_window);
    else
        QTest::mouseMove(m_window, point);
}

void ScreenDriver::release(const QPoint& point)
{
    if (m_input == Input::Touch)
        QTest::touchEvent(m_window, m_touch).release(kTouchPoint, point, m_window);
    else
        QTest::mouseRelease(m_window, Qt::LeftButton, Qt::NoModifier, point);
}

// A tap is a press and a release at the same point, without a move in between.
void ScreenDriver::tapAt(const QPointF& windowPoint)
{
    const QPoint point = windowPoint.toPoint();
    if (m_input == Input::Touch) {
        // No event loop turn between press and release: on a loaded machine the
        // frame the press starts may outlast the hold time and make a tap a hold.
        QTest::touchEvent(m_window, m_touch, false).press(kTouchPoint, point, m_window).commit(false);
        QTest::touchEvent(m_window, m_touch).release(kTouchPoint, point, m_window);
    } else {
        press(point);
        release(point);
    }
    // One turn of the event loop lets the release's handlers run before the caller checks the
    // result.
    QCoreApplication::processEvents();
}

void ScreenDriver::hold(const QQuickItem* item, int milliseconds)
{
    const QPoint point = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    press(point);
    QTest::qWait(milliseconds);
    // A loaded machine may end the wait without a turn of the event loop past
    // the hold time: one more before the release lets the hold timer fire.
    QCoreApplication::processEvents();
    release(point);
    QCoreApplication::processEvents();
}

// The moves are spread evenly over steps: from 0,0 to 100,0 in 4 steps they go to 25, 50, 75 and
// 100, the last on the release point; steps of 0 or less sends no moves at all.
void ScreenDriver::drag(const QPointF& from, const QPointF& to, int steps)
{
    press(from.toPoint());
    QCoreApplication::processEvents();
    for (int i = 1; i <= steps; ++i) {
        const QPointF point = from + (to - from) * i / steps;
        moveTo(point.toPoint());
        QCoreApplication::processEvents();
    }
    release(to.toPoint());
    QCoreApplication::processEvents();
}

// The first item whose class name starts with InputPanel decides the answer: if it is hidden or
// inactive the result is null, whatever follows it in the tree. Only the shown screen is searched.
QQuickItem* ScreenDriver::keyboardPanel() const
{
    QList<QQuickItem*> items;
    collect(screen(), items);
    for (QQuickItem* item : items) {
        if (QByteArray(item->metaObject()->className()).startsWith("InputPanel"))
            return item->isVisible() && item->property("active").toBool() ? item : nullptr;
    }
    return nullptr;
}

// An item counts as a key only when it is visible, has width, is enabled and has both key and text
// properties; the first such key that match accepts is returned.
QQuickItem* ScreenDriver::keyWhere(const std::function<bool(QQuickItem*)>& match) const
{
    QQuickItem* panel = keyboardPanel();
    if (!panel)
        return nullptr;
    QList<QQuickItem*> items;
    collect(panel, items);
    for (QQuickItem* item : items) {
        if (item->isVisible() && item->width() > 0 && item->property("key").isValid()
            && item->property("text").isValid() && item->property("enabled").toBool() && match(item))
            return item;
    }
    return nullptr;
}

QQuickItem* ScreenDriver::key(const QString& text) const
{
    return keyWhere([&text](QQuickItem* item) { return item->property("text").toString() == text; });
}

QQuickItem* ScreenDriver::keyFor(int qtKey) const
{
    return keyWhere([qtKey](QQuickItem* item) { return item->property("key").toInt() == qtKey; });
}

QQuickItem* ScreenDriver::hideKey() const
{
    return keyWhere([](QQuickItem* item) {
        return QByteArray(item->metaObject()->className()).startsWith("HideKeyboardKey");
    });
}

// The short wait after each key lets the keyboard apply it before the next tap; the result is
// always true.
bool ScreenDriver::tapKey(QQuickItem* key)
{
    tap(key);
    QTest::qWait(20);
    return true;
}

bool ScreenDriver::waitForKeys()
{
    // A keyboard opened by a tap or with its screen lays its keys out a little later.
    const auto anyKey = [this] { return keyWhere([](QQuickItem*) { return true; }) != nullptr; };
    if (QTest::qWaitFor(anyKey, KT7Test::kStateWaitMs))
        return true;
    m_problem = QStringLiteral("the keyboard is not shown");
    return false;
}

// For each character the key with its lower-case text is looked up; if there is none and a mode
// key exists, the layout is switched once and the key is looked up again. E.g. "a1": a is found on
// the letters, 1 is not, so mode is tapped, symbols becomes true and 1 is found; at the end mode
// is tapped once more.
bool ScreenDriver::type(const QString& text)
{
    if (!waitForKeys())
        return false;
    const auto modeKey = [this] {
        return keyWhere([](QQuickItem* item) { return item->property("key").toInt() == Qt::Key_Context1; });
    };
    const auto shiftKey = [this] {
        return keyWhere([](QQuickItem* item) { return item->property("key").toInt() == Qt::Key_Shift; });
    };
    bool symbols = false;
    for (const QChar c : text) {
        const QString wanted = QString(c).toLower();
        QQuickItem* found = key(wanted);
        if (!found && modeKey()) {
            tapKey(modeKey());
            symbols = !symbols;
            found = key(wanted);
        }
        // The reason lists every key text shown, gathered by a match that never accepts a key.
        if (!found) {
            QStringList shown;
            keyWhere([&shown](QQuickItem* item) {
                shown << item->property("text").toString();
                return false;
            });
            m_problem = QStringLiteral("no key for \"%1\" among %2").arg(c, shown.join(QLatin1Char(' ')));
            return false;
        }
        // The keyboard may capitalise by itself (the start of a field that
        // allows it): the keys tell whether they type capitals now.
        const QVariant uppercased = found->property("uppercased");
        const bool capitals = uppercased.isValid() ? uppercased.toBool() : false;
        // Shift is tapped only when the case needed differs from what the keys type now: "A" while
        // uppercased is false, or "a" after the keyboard capitalised by itself.
        if (c.isLetter() && c.isUpper() != capitals) {
            QQuickItem* shift = shiftKey();
            if (!shift) {
                m_problem = QStringLiteral("no shift key");
                return false;
            }
            tapKey(shift);
        }
        tapKey(found);
    }
    // Every switch flips symbols, so an odd number of switches is undone here and the keyboard
    // ends on the layout it started on.
    if (symbols && modeKey())
        tapKey(modeKey());
    return true;
}

// A count of zero or less succeeds without waiting for the keyboard.
bool ScreenDriver::erase(int count)
{
    if (count > 0 && !waitForKeys())
        return false;
    for (int i = 0; i < count; ++i) {
        QQuickItem* backspace =
            keyWhere([](QQuickItem* item) { return item->property("key").toInt() == Qt::Key_Backspace; });
        if (!backspace) {
            m_problem = QStringLiteral("no backspace key");
            return false;
        }
        tapKey(backspace);
    }
    return true;
}

QStringList ScreenDriver::shownTexts() const
{
    QStringList texts;
    QList<QQuickItem*> items;
    collect(screen(), items);
    for (QQuickItem* item : items) {
        if (item->inherits("QQuickText") && item->isVisible())
            texts << item->property("text").toString();
    }
    return texts;
}

// Returns the first problem in tree order, or an empty string when every visible, non-empty text
// fits. A text fails if it reports truncation, if its content is more than half a pixel wider than
// its box (e.g. 120.7 in 120), or if its drawn rect leaves the window.
QString ScreenDriver::cutText() const
{
    QList<QQuickItem*> items;
    if (QQuickItem* shown = screen())
        collect(shown, items);
    const QRectF window(QPointF(0, 0), m_window ? QSizeF(m_window->size()) : QSizeF());
    for (QQuickItem* item : items) {
        const QString text = item->property("text").toString();
        if (!item->inherits("QQuickText") || !item->isVisible() || text.isEmpty())
            continue;
        const qreal width = item->property("contentWidth").toReal();
        if (item->property("truncated").toBool())
            return QStringLiteral("\"%1\" is cut").arg(text);
        // Half a pixel for the rounding of the layout.
        if (width > item->width() + 0.5)
            return QStringLiteral("\"%1\" is %2 wide in a box of %3").arg(text).arg(width).arg(item->width());
        if (!window.contains(drawnRect(item)))
            return QStringLiteral("\"%1\" runs past the window").arg(text);
    }
    return {};
}

// Places the content box inside the item as its alignment does. Right alignment is tested before
// centre; e.g. text 60 wide centred in a box 100 wide starts at x 20.
QRectF ScreenDriver::drawnRect(const QQuickItem* text)
{
    const qreal width = text->property("contentWidth").toReal();
    const qreal height = text->property("contentHeight").toReal();
    const int horizontal = text->property("effectiveHorizontalAlignment").toInt();
    const int vertical = text->property("verticalAlignment").toInt();
    const qreal x = (horizontal & Qt::AlignRight) ? text->width() - width
                    : (horizontal & Qt::AlignHCenter) ? (text->width() - width) / 2
                                                        : 0;
    const qreal y = (vertical & Qt::AlignBottom) ? text->height() - height
                    : (vertical & Qt::AlignVCenter) ? (text->height() - height) / 2
                                                      : 0;
    return text->mapRectToScene(QRectF(x, y, width, height));
}

bool ScreenDriver::screenshot(const QString& name)
{
    // Asynchronous images and the last frame must have arrived.
    if (!SceneSettle::wait(m_window)) {
        m_problem = QStringLiteral("the scene did not settle for the picture ") + name;
        return false;
    }
    return pictureNow(name);
}

bool ScreenDriver::pictureNow(const QString& name)
{
    const QImage image = m_window->grabWindow();
    if (image.isNull()) {
        m_problem = QStringLiteral("no picture of the window");
        return false;
    }
    return savePicture(image, m_shotFolder, name, &m_problem);
}

// A picture of one colour is refused as blank, and the scan stops at the first pixel that differs
// from the top-left one; the folder is created when missing and the name gets .png.
bool ScreenDriver::savePicture(const QImage& image, const QString& folder, const QString& name, QString* problem)
{
    bool uniform = true;
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height() && uniform; ++y) {
        for (int x = 0; x < image.width() && uniform; ++x)
            uniform = image.pixel(x, y) == first;
    }
    if (uniform) {
        *problem = name + QStringLiteral(" shows one colour only");
        return false;
    }
    QDir().mkpath(folder);
    if (!image.save(QDir(folder).filePath(name + QStringLiteral(".png")))) {
        *problem = name + QStringLiteral(" could not be saved");
        return false;
    }
    return true;
}

} // namespace KT7Test
