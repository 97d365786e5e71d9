#ifndef USERLISTMODEL_H
#define USERLISTMODEL_H

#include <QList>

#include "common/user.h"
#include "gui/viewmodels/measurement/owneditemlistmodel.h"

// The accounts of the user management screen as tiles; owns its items and
// keeps whether all or none of them are selected. It has no password role:
// the accounts' passwords never leave the user database.
class UserListModel : public OwnedItemListModel<User>
{
    Q_OBJECT
    Q_PROPERTY(bool selectedAll READ getSelectedAll NOTIFY selectedAllChanged)
    Q_PROPERTY(bool selectedNone READ selectedNone NOTIFY selectedNoneChanged)
public:
    // 259 stays free: it named the password once.
    enum Roles { UserIdRole = Qt::UserRole + 1, UserRoleRole, ObjectRole = Qt::UserRole + 4 };

    explicit UserListModel(QObject* parent = nullptr);

    // Any role but the two texts gives the item itself.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool getSelectedAll() const { return m_selectedAll; }
    bool selectedNone() const { return m_selectedNone; }

    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void unSelectAll();

    void clearUsers();
    // Appends the items in their order and takes them over.
    void addUsers(const QList<User*>& list);
    // The selected items in row order.
    QList<User*> getSelectedItems() const;

signals:
    void selectedAllChanged(bool selectedAll);
    void selectedNoneChanged(bool selectedNone);

private slots:
    void sourceModelRowsChanged(const QModelIndex& parent, int first, int last);
    void checkSelectedAll(bool selected);

private:
    void setSelectedAll(bool selectedAll);
    void setSelectedNone(bool selectedNone);
    void setEverySelected(bool selected);

    bool m_selectedAll = false;
    bool m_selectedNone = false;
};

#endif // USERLISTMODEL_H
