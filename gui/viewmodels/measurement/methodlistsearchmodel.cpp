/*
 * Filters and orders the installed tests for the method list. Each source row's item is taken as a
 * Test, kept when the search term is empty or appears in one of three texts, and sorted by name.
 */
#include "gui/viewmodels/measurement/methodlistsearchmodel.h"

#include "common/test.h"

MethodListSearchModel::MethodListSearchModel(QObject* parent)
    : SelectionProxyModel(parent)
{
}

bool MethodListSearchModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    // Rows whose item is not a Test are hidden, even when the search term is empty.
    const Test* test = qobject_cast<Test*>(sourceItem(sourceRow, sourceParent));
    if (!test)
        return false;
    const QString term = searchTerm();
    if (term.isEmpty())
        return true;
    return test->getName().contains(term, Qt::CaseInsensitive)
           || test->getLotId().contains(term, Qt::CaseInsensitive)
           || test->getExpiryDate().contains(term, Qt::CaseInsensitive);
}

bool MethodListSearchModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const Test* first = sourceItemAs<Test>(left);
    const Test* second = sourceItemAs<Test>(right);
    // If either row has no Test, neither counts as less, so such rows sort as equal.
    return first && second && first->getName() < second->getName();
}
