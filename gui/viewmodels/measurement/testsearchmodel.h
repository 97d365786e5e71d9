#ifndef TESTSEARCHMODEL_H
#define TESTSEARCHMODEL_H

#include "gui/viewmodels/measurement/searchproxymodel.h"

// The installed tests of one product (the search term, whole and ignoring
// case), ordered by product id; tests of one product keep the source order.
class TestSearchModel : public SearchProxyModel
{
    Q_OBJECT
public:
    explicit TestSearchModel(QObject* parent = nullptr);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};

#endif // TESTSEARCHMODEL_H
