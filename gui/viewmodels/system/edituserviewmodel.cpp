#include "gui/viewmodels/system/edituserviewmodel.h"

#include "gui/shell/standinrecord.h"

using ViewModelStandIn::record;

EditUserViewModel::EditUserViewModel(QObject* parent)
    : AbstractViewModel(parent)
{
}

void EditUserViewModel::setUserId(const QString& userId)
{
    record(this, QString("setUserId(%1)").arg(userId));
    if (m_userId == userId)
        return;
    m_userId = userId;
    emit userIdChanged(m_userId);
}

void EditUserViewModel::setRole(const QString& role)
{
    record(this, QString("setRole(%1)").arg(role));
    if (m_role == role)
        return;
    m_role = role;
    emit roleChanged(m_role);
}

void EditUserViewModel::setPwd(const QString& pwd)
{
    record(this, "setPwd(<hidden>)");
    if (m_pwd == pwd)
        return;
    m_pwd = pwd;
    emit pwdChanged();
}

void EditUserViewModel::setEditMode(bool editMode)
{
    record(this, QString("setEditMode(%1)").arg((editMode ? "true" : "false")));
    if (m_editMode == editMode)
        return;
    m_editMode = editMode;
    emit editModeChanged(m_editMode);
}

void EditUserViewModel::deinit()
{
    record(this, "deinit()");
}

void EditUserViewModel::doInit()
{
    record(this, "doInit()");
}
