/*
 * Holds one result row: run number, name, date, patient id, result text and a selection flag. Each
 * setter passes the new value through ListItemField::assign and emits its change signal only when
 * that call returns true. The signal carries the stored member, not the argument. Neither
 * constructor emits anything, so views read the initial values directly.
 */
#include "common/result.h"

#include "common/listitemfield.h"

#include <utility>

// Delegates to the full constructor with a null QString as the result text, so only setResultText
// can fill it in later.
Result::Result(int runNumber, QString name, QDateTime date, QString patientId, bool selected, QObject* parent)
    : Result(runNumber, std::move(name), std::move(date), std::move(patientId), QString(), selected, parent)
{
}

Result::Result(int runNumber, QString name, QDateTime date, QString patientId, QString resultText, bool selected,
               QObject* parent)
    : QObject(parent)
    , m_name(std::move(name))
    , m_date(std::move(date))
    , m_patientId(std::move(patientId))
    , m_selected(selected)
    , m_runNumber(runNumber)
    , m_resultText(std::move(resultText))
{
}

QString Result::getName() const
{
    return m_name;
}

QDateTime Result::getDate() const
{
    return m_date;
}

QString Result::getPatientId() const
{
    return m_patientId;
}

QString Result::getResultText() const
{
    return m_resultText;
}

int Result::getRunNumber() const
{
    return m_runNumber;
}

bool Result::getSelected() const
{
    return m_selected;
}

void Result::setName(const QString& name)
{
    if (ListItemField::assign(m_name, name))
        emit nameChanged(m_name);
}

void Result::setDate(const QDateTime& date)
{
    if (ListItemField::assign(m_date, date))
        emit dateChanged(m_date);
}

void Result::setPatientId(const QString& patientId)
{
    if (ListItemField::assign(m_patientId, patientId))
        emit patientIdChanged(m_patientId);
}

// Takes the text by value because it is the property's writer in slot form.
void Result::setResultText(QString resultText)
{
    if (ListItemField::assign(m_resultText, resultText))
        emit resultTextChanged(m_resultText);
}

void Result::setRunNumber(int runNumber)
{
    if (ListItemField::assign(m_runNumber, runNumber))
        emit runNumberChanged(m_runNumber);
}

void Result::setSelected(const bool& selected)
{
    if (ListItemField::assign(m_selected, selected))
        emit selectedChanged(m_selected);
}
