/*
 * Serves User items to QML by role and keeps two derived flags, selectedAll and selectedNone, in
 * step with the items' own selected flags. Each inserted row gets its selectedChanged wired to
 * checkSelectedAll, which recounts the selection. selectAll and unSelectAll set every item and
 * then set both flags outright, and clearing or adding items recounts. A flag emits its signal
 * only when its value actually changes.
 */
#include "gui/viewmodels/system/userlistmodel.h"

#include "common/user.h"

UserListModel::UserListModel(QObject* parent)
    : OwnedItemListModel<User>(parent)
{
    // rowsInserted is the only row signal watched, so items must arrive through an insert for
    // their selection changes to be tracked.
    connect(this, &QAbstractItemModel::rowsInserted, this, &UserListModel::sourceModelRowsChanged);
}

QVariant UserListModel::data(const QModelIndex& index, int role) const
{
    // A null item yields an invalid QVariant for every role.
    User* user = itemAt(index);
    if (!user)
        return QVariant();
    switch (role) {
    case UserIdRole:
        return user->getUserId();
    case UserRoleRole:
        return user->getUserRole();
    default:
        // ObjectRole and any unknown role, Qt::DisplayRole included, fall through to the item
        // itself.
        return QVariant::fromValue(static_cast<QObject*>(user));
    }
}

QHash<int, QByteArray> UserListModel::roleNames() const
{
    return {{UserIdRole, "userId"}, {UserRoleRole, "userRole"}, {ObjectRole, "object"}};
}

void UserListModel::selectAll()
{
    // The flags are set outright rather than recounted, so with no items selectAll still leaves
    // selectedAll true and selectedNone false, where a recount would give false and true.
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
    clearItems();
    // With no items left the recount gives selectedAll false and selectedNone true.
    checkSelectedAll(false);
}

void UserListModel::addUsers(const QList<User*>& list)
{
    appendItems(list);
    // Flags of an earlier list would be stale.
    checkSelectedAll(false);
}

QList<User*> UserListModel::getSelectedItems() const
{
    QList<User*> selected;
    for (User* user : items()) {
        if (user->getSelected())
            selected << user;
    }
    return selected;
}

void UserListModel::sourceModelRowsChanged(const QModelIndex&, int first, int last)
{
    // The bound on items().size() keeps a range that is larger than the list from reading past its
    // end.
    for (int row = first; row <= last && row < items().size(); ++row)
        connect(items().at(row), &User::selectedChanged, this, &UserListModel::checkSelectedAll, Qt::UniqueConnection);
}

void UserListModel::checkSelectedAll(bool)
{
    const int selected = getSelectedItems().size();
    // selected > 0 keeps an empty list from counting as all selected, since 0 == 0 would otherwise
    // hold.
    setSelectedAll(selected > 0 && selected == items().size());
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
    for (User* user : items())
        user->setSelected(selected);
}
