/*
 * Shows only Test items: all of them when the search term is empty, otherwise those whose product
 * id equals the term ignoring case. They are ordered by product id.
 */
#include "gui/viewmodels/measurement/testsearchmodel.h"

#include "common/test.h"

TestSearchModel::TestSearchModel(QObject* parent)
    : SearchProxyModel(parent)
{
}

bool TestSearchModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const Test* test = qobject_cast<Test*>(sourceItem(sourceRow, sourceParent));
    if (!test)
        return false;
    return searchTerm().isEmpty() || test->getProductId().compare(searchTerm(), Qt::CaseInsensitive) == 0;
}

bool TestSearchModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const Test* first = sourceItemAs<Test>(left);
    const Test* second = sourceItemAs<Test>(right);
    // A non-Test item on either side compares as not less.
    return first && second && first->getProductId() < second->getProductId();
}
