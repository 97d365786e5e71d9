#ifndef SELECTIONPROXYMODEL_H
#define SELECTIONPROXYMODEL_H

#include <QList>
#include <QModelIndex>

#include "gui/viewmodels/measurement/searchproxymodel.h"

// A search proxy that keeps whether all or none of its visible items are
// selected. The items carry a "selected" property with a change signal.
class SelectionProxyModel : public SearchProxyModel
{
    Q_OBJECT
    Q_PROPERTY(bool selectedAll READ selectedAll NOTIFY selectedAllChanged)
    Q_PROPERTY(bool selectedNone READ selectedNone NOTIFY selectedNoneChanged)
public:
    explicit SelectionProxyModel(QObject* parent = nullptr);

    bool selectedAll() const { return m_selectedAll; }
    bool selectedNone() const { return m_selectedNone; }

    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void unSelectAll();
    // The visible selected items in the proxy's order.
    QList<QObject*> getSelectedItems() const;

    static bool isSelected(const QObject* item);

signals:
    void selectedAllChanged(bool selectedAll);
    void selectedNoneChanged(bool selectedNone);

protected:
    void setSelectedAll(bool selectedAll);
    void setSelectedNone(bool selectedNone);
    void searchTermApplied() override;

private slots:
    void sourceModelRowsChanged(const QModelIndex& parent, int first, int last);
    void checkSelectedAll(bool selected);
    void connectSourceModel();

private:
    void setAllVisible(bool selected);

    bool m_selectedAll = false;
    bool m_selectedNone = true;
    // While every visible item changes at once, the items do not recount.
    bool m_bulkChange = false;
};

#endif // SELECTIONPROXYMODEL_H
