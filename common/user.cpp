/*
 * Holds one user row's id, role and selected flag as Qt properties. Each setter passes the new
 * value to ListItemField::assign and emits its change signal, carrying the stored value, only when
 * assign returns true.
 */
#include "common/user.h"

#include "common/listitemfield.h"

#include <QDebug>

#include <utility>

User::User(QString userId, QString userRole, bool selected, QObject* parent)
    : QObject(parent)
    , m_userId(std::move(userId))
    , m_userRole(std::move(userRole))
    , m_selected(selected)
{
    qDebug() << "-----user instance-----";
}

User::~User()
{
    qDebug() << "-----delete user instance ----";
}

QString User::getUserId() const
{
    return m_userId;
}

QString User::getUserRole() const
{
    return m_userRole;
}

bool User::getSelected() const
{
    return m_selected;
}

void User::setUserId(QString userId)
{
    if (ListItemField::assign(m_userId, userId))
        emit userIdChanged(m_userId);
}

void User::setUserRole(QString userRole)
{
    if (ListItemField::assign(m_userRole, userRole))
        emit userRoleChanged(m_userRole);
}

void User::setSelected(bool selected)
{
    if (ListItemField::assign(m_selected, selected))
        emit selectedChanged(m_selected);
}
