/*
 * Filters the review list by the search term over four texts of each result and sorts it by the
 * result's date and time.
 */
#include "gui/viewmodels/measurement/resultlistsearchmodel.h"

#include "common/result.h"

ResultListSearchModel::ResultListSearchModel(QObject* parent)
    : SelectionProxyModel(parent)
{
}

bool ResultListSearchModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const Result* result = qobject_cast<Result*>(sourceItem(sourceRow, sourceParent));
    if (!result)
        return false;
    const QString& term = searchTerm();
    if (term.isEmpty())
        return true;
    for (const QString& text : {result->getName(), result->getPatientId(), result->getResultText(),
                                result->getDate().date().toString(QStringLiteral("yyyy-MM-dd"))}) {
        if (text.contains(term, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool ResultListSearchModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const Result* first = sourceItemAs<Result>(left);
    const Result* second = sourceItemAs<Result>(right);
    // If either row has no Result, neither counts as less.
    return first && second && first->getDate() < second->getDate();
}
