#include "gui/viewmodels/measurement/resultlistmodel.h"

#include "common/result.h"

ResultListModel::ResultListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

ResultListModel::~ResultListModel()
{
    qDeleteAll(m_results);
}

int ResultListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_results.size();
}

QVariant ResultListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_results.size())
        return QVariant();
    Result* result = m_results.at(index.row());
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
    if (m_results.isEmpty())
        return;
    beginRemoveRows(QModelIndex(), 0, m_results.size() - 1);
    qDeleteAll(m_results);
    m_results.clear();
    endRemoveRows();
}

void ResultListModel::addResults(const QList<Result*>& list)
{
    if (list.isEmpty())
        return;
    beginInsertRows(QModelIndex(), m_results.size(), m_results.size() + list.size() - 1);
    m_results.append(list);
    endInsertRows();
}
