#include "scpicom/scpimethodeditor.h"

#include <QDebug>
#include <QObject>

bool ScpiMethodEditor::mayEdit(QObject* caller)
{
    if (!caller)
        return true;
    if (!m_editor || m_editor == caller) {
        m_editor = caller;
        return true;
    }
    qWarning() << "ScpiMethodEditor: the method under edit belongs to another studio connection";
    return false;
}

void ScpiMethodEditor::release(QObject* caller)
{
    if (caller && m_editor == caller)
        m_editor = nullptr;
}
