#ifndef OWNEDITEMLISTMODEL_H
#define OWNEDITEMLISTMODEL_H

#include <QAbstractListModel>
#include <QList>

// The base of the list screens' models: a flat list of QObject items that
// the model owns, announces as they come and go and deletes when cleared.
template<typename Item>
class OwnedItemListModel : public QAbstractListModel
{
public:
    explicit OwnedItemListModel(QObject* parent = nullptr)
        : QAbstractListModel(parent)
    {
    }
    ~OwnedItemListModel() override { qDeleteAll(m_items); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_items.size();
    }

protected:
    // The item of a row of the list, else null.
    Item* itemAt(const QModelIndex& index) const
    {
        if (!index.isValid() || index.row() < 0 || index.row() >= m_items.size())
            return nullptr;
        return m_items.at(index.row());
    }
    const QList<Item*>& items() const { return m_items; }

    void clearItems()
    {
        if (m_items.isEmpty())
            return;
        beginRemoveRows(QModelIndex(), 0, m_items.size() - 1);
        qDeleteAll(m_items);
        m_items.clear();
        endRemoveRows();
    }
    // Appends the items in their order and takes them over.
    void appendItems(const QList<Item*>& list)
    {
        if (list.isEmpty())
            return;
        beginInsertRows(QModelIndex(), m_items.size(), m_items.size() + list.size() - 1);
        for (Item* item : list)
            item->setParent(nullptr);
        m_items.append(list);
        endInsertRows();
    }

private:
    QList<Item*> m_items;
};

#endif // OWNEDITEMLISTMODEL_H
