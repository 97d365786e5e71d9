#ifndef METHODLISTSEARCHMODEL_H
#define METHODLISTSEARCHMODEL_H

#include "gui/viewmodels/measurement/selectionproxymodel.h"

// The installed tests by name; the search term matches a part of the name,
// the lot id or the expiry date, ignoring case.
class MethodListSearchModel : public SelectionProxyModel
{
    Q_OBJECT
public:
    explicit MethodListSearchModel(QObject* parent = nullptr);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};

#endif // METHODLISTSEARCHMODEL_H
