#ifndef SEARCHPROXYMODEL_H
#define SEARCHPROXYMODEL_H

#include <QSortFilterProxyModel>
#include <QString>

// A sorting and filtering proxy over a list model whose display role gives
// the row's item object, narrowed by a search term.
class SearchProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT
    Q_PROPERTY(QString searchTerm READ searchTerm WRITE setSearchTerm NOTIFY searchTermChanged)
public:
    explicit SearchProxyModel(QObject* parent = nullptr);

    QString searchTerm() const { return m_searchTerm; }

    // The item of a source row, or null.
    QObject* sourceItem(int sourceRow, const QModelIndex& sourceParent = QModelIndex()) const;
    QObject* sourceItem(const QModelIndex& sourceIndex) const;
    // The item of a row of this proxy, or null.
    QObject* itemAt(int row) const;

    template<typename T>
    T* sourceItemAs(const QModelIndex& sourceIndex) const
    {
        return qobject_cast<T*>(sourceItem(sourceIndex));
    }

public slots:
    // A new term filters again; an equal one changes nothing.
    void setSearchTerm(const QString& searchTerm);

signals:
    void searchTermChanged(QString searchTerm);

protected:
    // Runs after a new term has filtered the rows, before its signal.
    virtual void searchTermApplied() {}

private:
    QString m_searchTerm;
};

#endif // SEARCHPROXYMODEL_H
