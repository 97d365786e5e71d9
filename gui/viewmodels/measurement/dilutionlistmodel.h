#ifndef DILUTIONLISTMODEL_H
#define DILUTIONLISTMODEL_H

#include <QAbstractListModel>
#include <QList>

#include "gui/viewmodels/measurement/dilutionview.h"

class Method;

// The specimen and dilution choices of a method, from its additional data
// items of type "GUI".
class DilutionListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Roles {
        NameRole = Qt::UserRole + 1,
        ValueRole,
        RefRole
    };

    explicit DilutionListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool isEmpty() const { return m_dilutions.isEmpty(); }
    void clearDilutions();
    void addDilutionRow(const DilutionView& view);
    // A row per "GUI" item with a name and a numeric option; none without a method.
    void setDilution(const Method* method);
    // The shown text of a choice. No composition is defined for the items,
    // so none is offered.
    static QString createDilutionName(const QString& name, const QString& value, const QString& text);

private:
    QList<DilutionView> m_dilutions;
};

#endif // DILUTIONLISTMODEL_H
