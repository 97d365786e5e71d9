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
    : OwnedItemListModel<Test>(parent)
{
    registerItemText();
}

QVariant MethodListModel::data(const QModelIndex& index, int role) const
{
    Test* item = itemAt(index);
    if (!item)
        return QVariant();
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
    clearItems();
}

void MethodListModel::addMethods(const QList<Test*>& list)
{
    appendItems(list);
}
