/*
 * Tracks, over the rows the search lets through, whether all or none of the items are selected.
 * When a source model is set, each item's "selected" notify signal is wired to checkSelectedAll,
 * which counts the visible selected items and sets both flags. Rows inserted later are wired the
 * same way. selectAll and unSelectAll write the property on each visible item while m_bulkChange
 * is set, so the items' signals do not recount, and then set the flags directly.
 */
#include "gui/viewmodels/measurement/selectionproxymodel.h"

#include <QMetaMethod>
#include <QMetaProperty>

namespace {

QMetaProperty selectedProperty(const QObject* item)
{
    const QMetaObject* meta = item->metaObject();
    // A missing property gives index -1 and so an invalid QMetaProperty, which has no notify
    // signal and leaves the item unwatched.
    return meta->property(meta->indexOfProperty("selected"));
}

} // namespace

SelectionProxyModel::SelectionProxyModel(QObject* parent)
    : SearchProxyModel(parent)
{
    connect(this, &QAbstractProxyModel::sourceModelChanged, this, &SelectionProxyModel::connectSourceModel);
}

bool SelectionProxyModel::isSelected(const QObject* item)
{
    // A null item, or one without the property, reads as not selected.
    return item && item->property("selected").toBool();
}

void SelectionProxyModel::setSelectedAll(bool selectedAll)
{
    if (m_selectedAll == selectedAll)
        return;
    m_selectedAll = selectedAll;
    emit selectedAllChanged(m_selectedAll);
}

void SelectionProxyModel::setSelectedNone(bool selectedNone)
{
    if (m_selectedNone == selectedNone)
        return;
    m_selectedNone = selectedNone;
    emit selectedNoneChanged(m_selectedNone);
}

void SelectionProxyModel::searchTermApplied()
{
    // A new search changes which rows are visible, so the all-selected flag is dropped until the
    // next recount.
    setSelectedAll(false);
}

void SelectionProxyModel::connectSourceModel()
{
    QAbstractItemModel* source = sourceModel();
    if (!source)
        return;
    // UniqueConnection keeps the same source, set a second time, from running the slot twice for
    // one insert.
    connect(source, &QAbstractItemModel::rowsInserted, this, &SelectionProxyModel::sourceModelRowsChanged,
            Qt::UniqueConnection);
    // A model handed over with its rows is watched from the start.
    if (source->rowCount() > 0)
        sourceModelRowsChanged(QModelIndex(), 0, source->rowCount() - 1);
}

void SelectionProxyModel::sourceModelRowsChanged(const QModelIndex& parent, int first, int last)
{
    // The notify signal is only known as a QMetaMethod, so the slot is looked up the same way to
    // use the meta-method form of connect.
    const QMetaMethod check = metaObject()->method(metaObject()->indexOfSlot("checkSelectedAll(bool)"));
    for (int row = first; row <= last; ++row) {
        QObject* item = sourceItem(row, parent);
        if (!item)
            continue;
        const QMetaProperty selected = selectedProperty(item);
        if (selected.hasNotifySignal())
            connect(item, selected.notifySignal(), this, check, Qt::UniqueConnection);
    }
}

void SelectionProxyModel::checkSelectedAll(bool)
{
    if (m_bulkChange)
        return;
    int count = 0;
    const int rows = rowCount();
    for (int row = 0; row < rows; ++row) {
        if (isSelected(itemAt(row)))
            ++count;
    }
    // Only visible rows count: with 5 rows shown and 2 selected, both flags end false.
    if (count == rows) {
        setSelectedAll(true);
        setSelectedNone(false);
    } else if (count > 0) {
        setSelectedNone(false);
        setSelectedAll(false);
    } else {
        setSelectedNone(true);
        setSelectedAll(false);
    }
}

void SelectionProxyModel::setAllVisible(bool selected)
{
    m_bulkChange = true;
    const int rows = rowCount();
    for (int row = 0; row < rows; ++row) {
        if (QObject* item = itemAt(row))
            item->setProperty("selected", selected);
    }
    m_bulkChange = false;
}

void SelectionProxyModel::selectAll()
{
    setAllVisible(true);
    setSelectedAll(true);
    setSelectedNone(false);
}

void SelectionProxyModel::unSelectAll()
{
    setAllVisible(false);
    setSelectedAll(false);
    setSelectedNone(true);
}

QList<QObject*> SelectionProxyModel::getSelectedItems() const
{
    QList<QObject*> items;
    const int rows = rowCount();
    for (int row = 0; row < rows; ++row) {
        QObject* item = itemAt(row);
        if (isSelected(item))
            items << item;
    }
    return items;
}
