#include "gui/viewmodels/measurement/methodlistmodel.h"

#include "common/test.h"

namespace {

// Views read the display role as text; the item's text is its name.
void registerItemText()
{
    static const bool registered = QMetaType::registerConverter<Test*, QString>(
        [](Test* item) { return item ? item->getName() : QString(); });
    Q_UNUSED(registered)
}

} // namespace

MethodListModel::MethodListModel(QObject* parent)
    : QAbstractListModel(parent)
{
    registerItemText();
}

MethodListModel::~MethodListModel()
{
    qDeleteAll(m_items);
}

int MethodListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_items.size();
}

QVariant MethodListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_items.size())
        return QVariant();
    Test* item = m_items.at(index.row());
    switch (role) {
    case NameRole:
        return item->getName();
    case ProductIdRole:
        return item->getProductId();
    case LotIdRole:
        return item->getLotId();
    case ExpiryDateRole:
        return item->getExpiryDate();
    default:
        break;
    }
    // Qt's own presentation roles (tool tip, font, colours ...) expect their
    // own types; views would misread an item there.
    if (role == Qt::DisplayRole || role >= Qt::UserRole)
        return QVariant::fromValue(item);
    return QVariant();
}

QHash<int, QByteArray> MethodListModel::roleNames() const
{
    return {{NameRole, "name"},
            {ProductIdRole, "productId"},
            {LotIdRole, "lotId"},
            {ExpiryDateRole, "expiryDate"},
            {ObjectRole, "object"}};
}

void MethodListModel::clearMethods()
{
    if (m_items.isEmpty())
        return;
    beginRemoveRows(QModelIndex(), 0, m_items.size() - 1);
    qDeleteAll(m_items);
    m_items.clear();
    endRemoveRows();
}

void MethodListModel::addMethods(const QList<Test*>& list)
{
    if (list.isEmpty())
        return;
    const int first = m_items.size();
    beginInsertRows(QModelIndex(), first, first + list.size() - 1);
    for (Test* item : list)
        item->setParent(nullptr);
    m_items.append(list);
    endInsertRows();
}
