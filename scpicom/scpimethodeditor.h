#ifndef SCPICOM_SCPIMETHODEDITOR_H
#define SCPICOM_SCPIMETHODEDITOR_H

#include <functional>

#include <QMetaObject>
#include <QPointer>
#include <QString>

class Method;
class QObject;

// The dispatcher has one method under edit for every studio connection.
// The connection that changes it first keeps it until it saves it, goes, or
// makes no change for EditRightIdleMs; meanwhile the others may read it but
// not change, load or save it, so that two studios never build one method
// from both their lines. A method left unsaved by its editor is dropped when
// the editor goes or another connection takes the right over. Commands of
// no connection (the screens') are not checked.
class ScpiMethodEditor
{
public:
    static constexpr qint64 EditRightIdleMs = 5 * 60 * 1000;

    // Milliseconds on a clock that never goes back.
    using Clock = std::function<qint64()>;
    // Test seam, class-wide: the clock of the idle time; the steady clock for null.
    static void setClock(Clock clock);

    // method: the method under edit.
    explicit ScpiMethodEditor(Method& method);
    ~ScpiMethodEditor();
    ScpiMethodEditor(const ScpiMethodEditor&) = delete;
    ScpiMethodEditor& operator=(const ScpiMethodEditor&) = delete;

    // True when caller may change the method under edit; it then keeps it.
    // Otherwise reason says why, as the answer's text.
    bool mayEdit(QObject* caller, QString& reason);
    // After caller saved the method: free for any connection again.
    void release(QObject* caller);
    // The caller changed the method under edit and has not saved it.
    bool edits(const QObject* caller) const { return caller && m_editor == caller; }

private:
    void takeOver(QObject* caller);
    void editorGone();

    Method& m_method;
    QPointer<QObject> m_editor;
    QMetaObject::Connection m_watch;
    qint64 m_lastEdit = 0;
};

#endif // SCPICOM_SCPIMETHODEDITOR_H
