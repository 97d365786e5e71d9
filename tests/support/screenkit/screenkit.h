#ifndef KT7TEST_SCREENKIT_H
#define KT7TEST_SCREENKIT_H

#include <functional>
#include <memory>

#include <QImage>
#include <QPointer>
#include <QQuickWindow>
#include <QString>
#include <QStringList>

#include "tests/support/logcapture.h"

class ContextBase;
class LanguageTranslation;
class QQmlApplicationEngine;
class QQuickItem;

class QTouchDevice;
class ScreenController;

namespace KT7Test {

// One screen of the program in a real Qt Quick scene, driven as a person
// would: the program's window of 480 x 273 with its import paths, context
// properties and on-screen keyboard, the screen made from the program's
// resources with its viewmodel, one touch device. Needs a display (tests
// registered as SCREEN run under Xvfb) and initMain() before the application.
class ScreenKit
{
public:
    // The keyboard's module, style and layouts and the program's resources;
    // call from the test's initMain.
    static void initMain();
    // Where screenshots go: "<build>/test-artifacts/screens".
    static QString artifactFolder();

    explicit ScreenKit(ContextBase* context);
    ~ScreenKit();
    ScreenKit(const ScreenKit&) = delete;
    ScreenKit& operator=(const ScreenKit&) = delete;

    // Shows "qrc:/<screen>.qml" with the viewmodel, active and exposed.
    // False with problem() on a QML error or a window that did not show.
    bool load(const QString& screen, QObject* viewModel);
    // Makes the screen anew from the viewmodel, as the shell does after an overlay.
    bool reload();

    // The named item; null with problem() when it is missing, invisible,
    // outside the window or overlapping another named control.
    QQuickItem* find(const QString& objectName);
    // The named item below parent, without the layout checks.
    static QQuickItem* child(QQuickItem* parent, const QString& objectName);
    QString problem() const { return m_problem; }

    void tap(const QQuickItem* item);
    void tapAt(const QPointF& windowPoint);
    void hold(const QQuickItem* item, int milliseconds = 1100);
    // Types by tapping the keys of the shown on-screen keyboard (shift for
    // capitals, the symbol layer for digits and signs); false with
    // problem() when a key is missing or the keyboard is not shown.
    bool type(const QString& text);
    // Taps the keyboard's backspace key count times.
    bool erase(int count);
    // The keyboard's key with this text on the shown layer, or null.
    QQuickItem* key(const QString& text) const;

    // Saves the window as "<name>.png" in artifactFolder(); false when it
    // could not be saved or shows one colour only.
    bool screenshot(const QString& name);

    // The texts of the screen's visible text items.
    QStringList shownTexts() const;

    // QML warnings and errors since the kit was made: every one fails a test.
    QStringList warnings() const;

    QQuickWindow* window() const { return m_window; }
    QQuickItem* screen() const;

private:
    QQuickItem* keyboardPanel() const;
    QQuickItem* keyWhere(const std::function<bool(QQuickItem*)>& match) const;
    bool tapKey(QQuickItem* key);
    bool overlapsNamedControl(QQuickItem* item, QString* other) const;

    LogCapture m_log;
    std::unique_ptr<ScreenController> m_controller;
    std::unique_ptr<LanguageTranslation> m_translation;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QPointer<QQuickWindow> m_window;
    QTouchDevice* m_touch = nullptr;
    QStringList m_qmlWarnings;
    QString m_screen;
    QPointer<QObject> m_viewModel;
    QString m_problem;
};

} // namespace KT7Test

#endif // KT7TEST_SCREENKIT_H
