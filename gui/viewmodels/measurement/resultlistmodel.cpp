/*
 * Exposes stored results to the review list. Each named role returns one field of the result at
 * that row. Every other role, the display role included, returns the result as a QObject pointer,
 * which is what the search proxy reads to filter and sort.
 */
#include "gui/viewmodels/measurement/resultlistmodel.h"

#include "common/result.h"

ResultListModel::ResultListModel(QObject* parent)
    : OwnedItemListModel<Result>(parent)
{
}

QVariant ResultListModel::data(const QModelIndex& index, int role) const
{
    Result* result = itemAt(index);
    if (!result)
        return QVariant();
    switch (role) {
    case NameRole:
        return result->getName();
    case DateRole:
        return result->getDate();
    case PatientIdRole:
        return result->getPatientId();
    case ResultRole:
        return result->getResultText();
    case RunNumberRole:
        return result->getRunNumber();
    default:
        return QVariant::fromValue(static_cast<QObject*>(result));
    }
}

QHash<int, QByteArray> ResultListModel::roleNames() const
{
    return {{NameRole, "name"},          {DateRole, "date"},           {PatientIdRole, "patientId"},
            {ResultRole, "result"},      {RunNumberRole, "runNumber"}, {ObjectRole, "object"}};
}

void ResultListModel::clearResults()
{
    // Deletes the results, so pointers taken from the list before this are no longer valid
    // afterwards.
    clearItems();
}

void ResultListModel::addResults(const QList<Result*>& list)
{
    appendItems(list);
}
