#include "tests/support/screenkit/screenkit.h"

#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>


// Outside any namespace, as Q_INIT_RESOURCE requires.
static void initScreenKitResources()
{
    Q_INIT_RESOURCE(screenkit);
}

namespace KT7Test {

namespace {

const int kTouchPoint = 0;

bool isNamedControl(const QQuickItem* item)
{
    return !item->objectName().isEmpty()
           && (item->inherits("QQuickAbstractButton") || item->inherits("QQuickMouseArea")
               || item->inherits("QQuickTextInput") || item->inherits("QQuickTextField"));
}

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

void collect(QQuickItem* parent, QList<QQuickItem*>& items)
{
    for (QQuickItem* child : parent->childItems()) {
        items << child;
        collect(child, items);
    }
}

} // namespace

QString ScreenKit::artifactFolder()
{
    return QStringLiteral(KT7_TEST_ARTIFACTS "/screens");
}

ScreenKit::ScreenKit(ContextBase* context)
    : m_touch(QTest::createTouchDevice())
{
    initScreenKitResources();
    m_scene = std::make_unique<ShellScene>(*context, QUrl(QStringLiteral("qrc:/kt7test/ScreenWindow.qml")));
    m_window = m_scene->window();
}

ScreenKit::~ScreenKit() = default;

bool ScreenKit::load(const QString& screen, QObject* viewModel)
{
    m_screen = screen;
    m_viewModel = viewModel;
    if (!m_window) {
        m_problem = QStringLiteral("window not made: ") + m_scene->warningText();
        return false;
    }
    // Xvfb has no window manager: without activation the keyboard types nothing.
    m_window->requestActivate();
    if (!QTest::qWaitForWindowExposed(m_window) || !QTest::qWaitForWindowActive(m_window)) {
        m_problem = QStringLiteral("window not shown");
        return false;
    }
    return reload();
}

bool ScreenKit::reload()
{
    QMetaObject::invokeMethod(m_window, "show",
                              Q_ARG(QVariant, QStringLiteral("qrc:/%1.qml").arg(m_screen)),
                              Q_ARG(QVariant, m_screen),
                              Q_ARG(QVariant, QVariant::fromValue(m_viewModel.data())));
    if (!screen()) {
        m_problem = QStringLiteral("screen %1 not made: %2").arg(m_screen, m_scene->warningText());
        return false;
    }
    return true;
}

QQuickItem* ScreenKit::screen() const
{
    QQuickItem* loader = m_window ? child(m_window->contentItem(), QStringLiteral("screenLoader")) : nullptr;
    return loader ? loader->property("item").value<QQuickItem*>() : nullptr;
}

QQuickItem* ScreenKit::child(QQuickItem* parent, const QString& objectName)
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

QQuickItem* ScreenKit::find(const QString& objectName)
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

bool ScreenKit::overlapsNamedControl(QQuickItem* item, QString* other) const
{
    QList<QQuickItem*> items;
    collect(screen(), items);
    // A pixel of shadow or rounding is no overlap.
    const QRectF rect = sceneRect(item).adjusted(1, 1, -1, -1);
    for (QQuickItem* control : items) {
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

void ScreenKit::tap(const QQuickItem* item)
{
    tapAt(item->mapToScene(QPointF(item->width() / 2, item->height() / 2)));
}

void ScreenKit::tapAt(const QPointF& windowPoint)
{
    const QPoint point = windowPoint.toPoint();
    QTest::touchEvent(m_window, m_touch).press(kTouchPoint, point, m_window);
    QTest::touchEvent(m_window, m_touch).release(kTouchPoint, point, m_window);
    QCoreApplication::processEvents();
}

void ScreenKit::hold(const QQuickItem* item, int milliseconds)
{
    const QPoint point = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::touchEvent(m_window, m_touch).press(kTouchPoint, point, m_window);
    QTest::qWait(milliseconds);
    QTest::touchEvent(m_window, m_touch).release(kTouchPoint, point, m_window);
    QCoreApplication::processEvents();
}

QQuickItem* ScreenKit::keyboardPanel() const
{
    QList<QQuickItem*> items;
    collect(screen(), items);
    for (QQuickItem* item : items) {
        if (QByteArray(item->metaObject()->className()).startsWith("InputPanel"))
            return item->isVisible() && item->property("active").toBool() ? item : nullptr;
    }
    return nullptr;
}

QQuickItem* ScreenKit::keyWhere(const std::function<bool(QQuickItem*)>& match) const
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

QQuickItem* ScreenKit::key(const QString& text) const
{
    return keyWhere([&text](QQuickItem* item) { return item->property("text").toString() == text; });
}

bool ScreenKit::tapKey(QQuickItem* key)
{
    tap(key);
    QTest::qWait(20);
    return true;
}

bool ScreenKit::type(const QString& text)
{
    // A keyboard opened with its screen lays its keys out a little later.
    const auto anyKey = [this] { return keyWhere([](QQuickItem*) { return true; }) != nullptr; };
    if (!QTest::qWaitFor(anyKey, 10000)) {
        m_problem = QStringLiteral("the keyboard is not shown");
        return false;
    }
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
    if (symbols && modeKey())
        tapKey(modeKey());
    return true;
}

bool ScreenKit::erase(int count)
{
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

QStringList ScreenKit::shownTexts() const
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

bool ScreenKit::screenshot(const QString& name)
{
    // Asynchronous images and the last frame must have arrived.
    QTest::qWait(100);
    const QImage image = m_window->grabWindow();
    if (image.isNull()) {
        m_problem = QStringLiteral("no picture of the window");
        return false;
    }
    bool uniform = true;
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height() && uniform; ++y) {
        for (int x = 0; x < image.width() && uniform; ++x)
            uniform = image.pixel(x, y) == first;
    }
    if (uniform) {
        m_problem = name + QStringLiteral(" shows one colour only");
        return false;
    }
    QDir().mkpath(artifactFolder());
    if (!image.save(QDir(artifactFolder()).filePath(name + QStringLiteral(".png")))) {
        m_problem = name + QStringLiteral(" could not be saved");
        return false;
    }
    return true;
}

QStringList ScreenKit::warnings() const
{
    QStringList all;
    for (const QQmlError& warning : m_scene->warnings())
        all << warning.toString();
    for (const QString& line : m_log.messages(QtWarningMsg)) {
        if (line.contains(QLatin1String("qrc:")) || line.contains(QLatin1String(".qml")))
            all << line;
    }
    all.removeDuplicates();
    return all;
}

} // namespace KT7Test
