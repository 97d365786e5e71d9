#ifndef SCPICOM_SCPIMETHODEDITOR_H
#define SCPICOM_SCPIMETHODEDITOR_H

#include <QPointer>

class QObject;

// The dispatcher has one method under edit for every studio connection.
// The connection that changes it first keeps it until it saves it or goes;
// meanwhile the others may read it but not change, load or save it, so that
// two studios never build one method from both their lines. Commands of no
// connection (the screens') are not checked.
class ScpiMethodEditor
{
public:
    // True when caller may change the method under edit; it then keeps it.
    bool mayEdit(QObject* caller);
    // After caller saved the method: free for any connection again.
    void release(QObject* caller);

private:
    QPointer<QObject> m_editor;
};

#endif // SCPICOM_SCPIMETHODEDITOR_H
