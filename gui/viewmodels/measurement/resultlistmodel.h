#ifndef RESULTLISTMODEL_H
#define RESULTLISTMODEL_H

#include <QAbstractListModel>
#include <QList>

class Result;

// The stored results of the review screen; owns its items.
class ResultListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Roles { NameRole = Qt::UserRole + 1, DateRole, PatientIdRole, ResultRole, RunNumberRole, ObjectRole };

    explicit ResultListModel(QObject* parent = nullptr);
    ~ResultListModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // Any role but the five named ones gives the item itself.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    void clearResults();
    // Appends the items in their order and takes them over.
    void addResults(const QList<Result*>& list);

private:
    QList<Result*> m_results;
};

#endif // RESULTLISTMODEL_H
