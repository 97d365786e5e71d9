/*
 * List model behind a dilution choice in QML, with rows built from a method's additional data.
 * setDilution always clears the rows first, then appends one row for each "GUI" item that yields a
 * name and a number, using the insert/remove notifications that views need. Each row exposes name,
 * value and ref roles.
 */
#include "gui/viewmodels/measurement/dilutionlistmodel.h"

#include "datahandling/model/method.h"

DilutionListModel::DilutionListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

int DilutionListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent asks for children, and there are none.
    return parent.isValid() ? 0 : m_dilutions.size();
}

QVariant DilutionListModel::data(const QModelIndex& index, int role) const
{
    // An out-of-range row gives an empty QVariant instead of reading past the list.
    if (!index.isValid() || index.row() < 0 || index.row() >= m_dilutions.size())
        return QVariant();
    const DilutionView& view = m_dilutions.at(index.row());
    switch (role) {
    case NameRole:
        return view.getName();
    case ValueRole:
        return view.getValue();
    case RefRole:
        return view.getRef();
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> DilutionListModel::roleNames() const
{
    // These strings are the role names that QML delegates read.
    return {{NameRole, "name"}, {ValueRole, "value"}, {RefRole, "ref"}};
}

void DilutionListModel::clearDilutions()
{
    // The early return keeps beginRemoveRows from being called with a last row of -1, which would
    // be an invalid range.
    if (m_dilutions.isEmpty())
        return;
    beginRemoveRows(QModelIndex(), 0, m_dilutions.size() - 1);
    m_dilutions.clear();
    endRemoveRows();
}

void DilutionListModel::addDilutionRow(const DilutionView& view)
{
    // Appending at the end: for a list of 3 rows, first and last are both 3.
    beginInsertRows(QModelIndex(), m_dilutions.size(), m_dilutions.size());
    m_dilutions.append(view);
    endInsertRows();
}

void DilutionListModel::setDilution(const Method* method)
{
    clearDilutions();
    if (!method)
        return;
    const QList<AdditionalDataItem> items = method->additionalData().additionalData().dataList(QStringLiteral("GUI"));
    for (const AdditionalDataItem& item : items) {
        bool converted = false;
        // The option must parse as a double, for example "2" gives 2.0; for text like "x",
        // converted stays false and no row is added.
        const double value = item.option.toDouble(&converted);
        const QString name = createDilutionName(item.name, item.value, item.text);
        if (!name.isEmpty() && converted)
            addDilutionRow(DilutionView(name, value, item.reference));
    }
}

QString DilutionListModel::createDilutionName(const QString&, const QString&, const QString&)
{
    return QString();
}
