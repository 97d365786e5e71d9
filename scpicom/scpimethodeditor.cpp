/*
 * Guards the dispatcher's method under edit by recording which connection edits it and when that
 * connection last changed it. mayEdit grants or refuses the right against an idle limit measured
 * on a class-wide clock. takeOver moves the right and watches the new editor's destruction;
 * editorGone and release clear it. The method is dropped when its editor is destroyed, or when
 * another connection takes the right after the idle time.
 */
#include "scpicom/scpimethodeditor.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QObject>

#include "datahandling/model/method.h"

namespace {

qint64 steadyNow()
{
    // The timer starts on first use, so times count from then; only differences between them are
    // used.
    static QElapsedTimer since;
    if (!since.isValid())
        since.start();
    return since.elapsed();
}

ScpiMethodEditor::Clock& editClock()
{
    static ScpiMethodEditor::Clock clock;
    return clock;
}

qint64 now()
{
    // An injected clock takes precedence; an empty function falls back to the steady one.
    return editClock() ? editClock()() : steadyNow();
}

} // namespace

void ScpiMethodEditor::setClock(Clock clock)
{
    editClock() = std::move(clock);
}

ScpiMethodEditor::ScpiMethodEditor(Method& method)
    : m_method(method)
{
}

ScpiMethodEditor::~ScpiMethodEditor()
{
    // The watch's lambda captures this, so it is cut before the editor is destroyed.
    QObject::disconnect(m_watch);
}

bool ScpiMethodEditor::mayEdit(QObject* caller, QString& reason)
{
    // Commands with no caller, such as the screens', always pass and leave the right and the idle
    // time unchanged.
    if (!caller)
        return true;
    const qint64 idle = now() - m_lastEdit;
    // m_editor is a QPointer, so it reads null once that connection is destroyed.
    if (m_editor && m_editor != caller && idle < EditRightIdleMs) {
        qWarning() << "ScpiMethodEditor: the method under edit belongs to another studio connection";
        reason = QStringLiteral(" the method is being edited by another studio connection until it saves it, closes or"
                                " makes no change for %1 s (%2 s left)")
                     .arg(EditRightIdleMs / 1000)
                     .arg((EditRightIdleMs - idle + 999) / 1000);
        return false;
    }
    if (m_editor != caller)
        takeOver(caller);
    // Every accepted change restarts the idle time.
    m_lastEdit = now();
    return true;
}

void ScpiMethodEditor::release(QObject* caller)
{
    if (!caller || m_editor != caller)
        return;
    // The method itself is kept; the next caller finds no editor and takes over without dropping
    // it.
    QObject::disconnect(m_watch);
    m_editor = nullptr;
}

void ScpiMethodEditor::takeOver(QObject* caller)
{
    if (m_editor) {
        qWarning() << "ScpiMethodEditor: the right to edit passes on after" << EditRightIdleMs / 1000
                   << "s without a change; the unsaved method is dropped";
        // The old editor's unsaved method is discarded, not handed to the new one.
        m_method = Method();
    }
    // The old watch is cut first, so a later destruction of the previous editor no longer resets
    // the method.
    QObject::disconnect(m_watch);
    m_editor = caller;
    m_watch = QObject::connect(caller, &QObject::destroyed, [this] { editorGone(); });
}

void ScpiMethodEditor::editorGone()
{
    // Its unsaved method goes with it, and the memory it took.
    qInfo() << "ScpiMethodEditor: the editing connection closed; its unsaved method is dropped";
    m_method = Method();
    m_editor = nullptr;
    QObject::disconnect(m_watch);
}
