/*
 * Keeps the method and run data of the run being prepared. setCurrentAddParamReference first
 * checks every METHOD row of a reference. It then sends each such row as an SCPI command through
 * the doScpiCommand signal, on a method copy carried in a QVariant, reads the copy back with
 * methodFrom, and marks MATHEXT rows in it.
 */
#include "datahandling/model/datamodel.h"

#include <algorithm>

#include <QDebug>

namespace {

bool isType(const AdditionalDataItem& row, const char* type)
{
    // Case-insensitive, so "method" and "Method" both match METHOD.
    return row.type.compare(QLatin1String(type), Qt::CaseInsensitive) == 0;
}

// The rows come from a printed card: a separator or a line break would let
// one row smuggle a second command into the SCPI parser.
bool isPlainArgument(const QString& text)
{
    return std::none_of(text.cbegin(), text.cend(), [](QChar c) {
        return c == QLatin1Char(';') || c.category() == QChar::Other_Control
               || c.category() == QChar::Separator_Line
               || c.category() == QChar::Separator_Paragraph;
    });
}

void markMathExtension(QList<AdditionalDataItem>& rows, int position, int number)
{
    // Tries the row's old position first, since a command may have reordered the copy's list.
    // Otherwise the first row with that number is marked, and none is marked when that number is
    // gone.
    if (position < rows.size() && rows.at(position).number == number) {
        rows[position].option = QStringLiteral("true");
        return;
    }
    for (AdditionalDataItem& row : rows) {
        if (row.number == number) {
            row.option = QStringLiteral("true");
            return;
        }
    }
}

} // namespace

DataModel::DataModel(QObject* parent)
    : DataCollectionBase(parent)
{
}

bool DataModel::init()
{
    return true;
}

const Method* DataModel::currentMethod() const
{
    return &m_currentMethod;
}

const RunData* DataModel::currentRunData() const
{
    return &m_currentRunData;
}

Method* DataModel::currentMethod()
{
    return &m_currentMethod;
}

void DataModel::setCurrentMethod(const QVariant& method)
{
    m_currentMethod = methodFrom(method);
}

void DataModel::setCurrentSampleId(const QString& sampleId)
{
    m_currentRunData.setTestSampleId(sampleId);
}

void DataModel::setCurrentSkipIncubation(bool& skip)
{
    m_currentRunData.setIncuTimeSwitchOff(skip);
}

void DataModel::setCurrentUserId(const QString& userId)
{
    m_currentRunData.setUserId(userId);
}

void DataModel::setCurrentDilutionSelection(const QString& dilution)
{
    m_currentRunData.setDilutionInput(dilution);
}

bool DataModel::setCurrentAddParamReference(const QString& reference)
{
    // The rows as they stand now; a command may change the list of the copy.
    const QList<AdditionalDataItem> rows = m_currentMethod.additionalData().additionalData().items();

    // All rows are checked before any command runs, so a refused row leaves the method untouched.
    for (const AdditionalDataItem& row : rows) {
        if (row.reference == reference && isType(row, "METHOD")
            && !(isPlainArgument(row.name) && isPlainArgument(row.value))) {
            qCritical() << "DataModel::setCurrentAddParamReference: row" << row.number
                        << "refused, its name or value holds a separator or control character";
            return false;
        }
    }

    Method edited = m_currentMethod;
    bool commandRun = false;
    QVariant variant;
    for (int position = 0; position < rows.size(); ++position) {
        const AdditionalDataItem& row = rows.at(position);
        if (row.reference != reference)
            continue;
        if (isType(row, "METHOD")) {
            // Each command gets the copy as changed by the commands before it.
            variant = QVariant::fromValue(edited);
            // A row with name "Foo" and value "3" gives "Method:Foo 3".
            const QString command = QStringLiteral("Method:%1 %2").arg(row.name, row.value);
            bool success = false;
            emit doScpiCommand(command, &variant, &success);
            // A failed command drops the copy, so the changes made by earlier commands are lost
            // too.
            if (!success)
                return false;
            edited = methodFrom(variant);
            commandRun = true;
        } else if (isType(row, "MATHEXT")) {
            markMathExtension(edited.additionalData().additionalData().items(), position, row.number);
        }
    }
    m_currentMethod = edited;
    // With only MATHEXT rows the marks are stored, but the result is false.
    return commandRun;
}

Method DataModel::methodFrom(const QVariant& value)
{
    // An invalid or null variant gives an empty Method.
    if (!value.isValid() || value.isNull())
        return Method();
    return value.value<Method>();
}
