#ifndef RESULTLISTSEARCHMODEL_H
#define RESULTLISTSEARCHMODEL_H

#include "gui/viewmodels/measurement/selectionproxymodel.h"

// The results whose test name, sample id, result text or "yyyy-MM-dd" date
// holds the search term (any case), ordered by date and time; equal times
// keep the source order.
class ResultListSearchModel : public SelectionProxyModel
{
    Q_OBJECT
public:
    explicit ResultListSearchModel(QObject* parent = nullptr);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};

#endif // RESULTLISTSEARCHMODEL_H
