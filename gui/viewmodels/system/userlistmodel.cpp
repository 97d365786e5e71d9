#include "gui/viewmodels/system/userlistmodel.h"

#include "common/user.h"

UserListModel::UserListModel(QObject* parent)
    : QAbstractListModel(parent)
{
    connect(this, &QAbstractItemModel::rowsInserted, this, &UserListModel::sourceModelRowsChanged);
}

UserListModel::~UserListModel()
{
    qDeleteAll(m_users);
}

int UserListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_users.size();
}

QVariant UserListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_users.size())
        return QVariant();
    User* user = m_users.at(index.row());
    switch (role) {
    case UserIdRole:
        return user->getUserId();
    case UserRoleRole:
        return user->getUserRole();
    default:
        return QVariant::fromValue(static_cast<QObject*>(user));
    }
}

QHash<int, QByteArray> UserListModel::roleNames() const
{
    return {{UserIdRole, "userId"}, {UserRoleRole, "userRole"}, {ObjectRole, "object"}};
}

void UserListModel::selectAll()
{
    setEverySelected(true);
    setSelectedAll(true);
    setSelectedNone(false);
}

void UserListModel::unSelectAll()
{
    setEverySelected(false);
    setSelectedAll(false);
    setSelectedNone(true);
}

void UserListModel::clearUsers()
{
    if (m_users.isEmpty())
        return;
    beginRemoveRows(QModelIndex(), 0, m_users.size() - 1);
    qDeleteAll(m_users);
    m_users.clear();
    endRemoveRows();
    checkSelectedAll(false);
}

void UserListModel::addUsers(const QList<User*>& list)
{
    if (list.isEmpty())
        return;
    beginInsertRows(QModelIndex(), m_users.size(), m_users.size() + list.size() - 1);
    m_users.append(list);
    endInsertRows();
    // Flags of an earlier list would be stale.
    checkSelectedAll(false);
}

QList<User*> UserListModel::getSelectedItems() const
{
    QList<User*> selected;
    for (User* user : m_users) {
        if (user->getSelected())
            selected << user;
    }
    return selected;
}

void UserListModel::sourceModelRowsChanged(const QModelIndex&, int first, int last)
{
    for (int row = first; row <= last && row < m_users.size(); ++row)
        connect(m_users.at(row), &User::selectedChanged, this, &UserListModel::checkSelectedAll, Qt::UniqueConnection);
}

void UserListModel::checkSelectedAll(bool)
{
    const int selected = getSelectedItems().size();
    setSelectedAll(selected > 0 && selected == m_users.size());
    setSelectedNone(selected == 0);
}

void UserListModel::setSelectedAll(bool selectedAll)
{
    if (m_selectedAll == selectedAll)
        return;
    m_selectedAll = selectedAll;
    emit selectedAllChanged(m_selectedAll);
}

void UserListModel::setSelectedNone(bool selectedNone)
{
    if (m_selectedNone == selectedNone)
        return;
    m_selectedNone = selectedNone;
    emit selectedNoneChanged(m_selectedNone);
}

void UserListModel::setEverySelected(bool selected)
{
    for (User* user : m_users)
        user->setSelected(selected);
}
