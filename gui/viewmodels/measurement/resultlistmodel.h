#ifndef RESULTLISTMODEL_H
#define RESULTLISTMODEL_H

#include <QList>

#include "common/result.h"
#include "gui/viewmodels/measurement/owneditemlistmodel.h"

// The stored results of the review screen; owns its items.
class ResultListModel : public OwnedItemListModel<Result>
{
    Q_OBJECT
public:
    enum Roles { NameRole = Qt::UserRole + 1, DateRole, PatientIdRole, ResultRole, RunNumberRole, ObjectRole };

    explicit ResultListModel(QObject* parent = nullptr);

    // Any role but the five named ones gives the item itself.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    void clearResults();
    // Appends the items in their order and takes them over.
    void addResults(const QList<Result*>& list);
};

#endif // RESULTLISTMODEL_H
