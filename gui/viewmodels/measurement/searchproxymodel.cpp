/*
 * Base of the search proxies. Items are read from the display role of column 0 in the source.
 * itemAt first maps a proxy row back to its source row, so it follows the current filter and sort.
 */
#include "gui/viewmodels/measurement/searchproxymodel.h"

SearchProxyModel::SearchProxyModel(QObject* parent)
    : QSortFilterProxyModel(parent)
{
}

QObject* SearchProxyModel::sourceItem(int sourceRow, const QModelIndex& sourceParent) const
{
    const QAbstractItemModel* source = sourceModel();
    if (!source)
        return nullptr;
    return sourceItem(source->index(sourceRow, 0, sourceParent));
}

QObject* SearchProxyModel::sourceItem(const QModelIndex& sourceIndex) const
{
    if (!sourceIndex.isValid())
        return nullptr;
    // A null variant or a value that is not an object yields null.
    return sourceIndex.model()->data(sourceIndex, Qt::DisplayRole).value<QObject*>();
}

QObject* SearchProxyModel::itemAt(int row) const
{
    return sourceItem(mapToSource(index(row, 0)));
}

void SearchProxyModel::setSearchTerm(const QString& searchTerm)
{
    if (m_searchTerm == searchTerm)
        return;
    m_searchTerm = searchTerm;
    invalidateFilter();
    searchTermApplied();
    emit searchTermChanged(m_searchTerm);
}
