#ifndef METHODLISTMODEL_H
#define METHODLISTMODEL_H

#include <QList>

#include "common/test.h"
#include "gui/viewmodels/measurement/owneditemlistmodel.h"

// The installed tests as a list; owns its items and deletes them when cleared.
class MethodListModel : public OwnedItemListModel<Test>
{
    Q_OBJECT
public:
    enum Roles {
        NameRole = Qt::UserRole + 1,
        ProductIdRole,
        LotIdRole,
        ExpiryDateRole,
        ObjectRole
    };

    explicit MethodListModel(QObject* parent = nullptr);

    // The display role, "object" and any other user role give the item itself.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    void clearMethods();
    // Takes ownership of the items.
    void addMethods(const QList<Test*>& list);
};

#endif // METHODLISTMODEL_H
