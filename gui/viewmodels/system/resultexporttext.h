#ifndef RESULTEXPORTTEXT_H
#define RESULTEXPORTTEXT_H

#include <QString>
#include <QStringList>
#include <QVector>

class DataBaseResult;

// The texts of the results file and the raw-data file written to a stick
// for a list of stored runs: two title lines, then one line per run in the
// list's order (an empty line for a run that is not stored). Every field
// ends with ";"; a field holding ";", a quote or a line break is quoted.
class ResultExportText
{
public:
    ResultExportText(DataBaseResult* db, const QString& dateFormat, const QString& serialNo);

    QString results(const QVector<int>& runNumbers) const;
    QString rawData(const QVector<int>& runNumbers, bool externalTemperature) const;

    // The value as one CSV field, followed by ";". For the program's own
    // titles and numbers.
    static QString field(const QString& value);
    // The same for a text that comes from a person, a method, a code or a
    // peer: one that a spreadsheet would take for a formula ("=", "+", "-",
    // "@", a tab or a carriage return first) is quoted with a "'" before it,
    // so that it is read as text.
    static QString textField(const QString& value);
    // A stored temperature as the result screen shows it: one decimal and
    // the unit, "~" when missing or impossible.
    static QString temperatureText(const QString& stored, const QString& unit);

private:
    // The nine fields of the results file; false when the run is not stored.
    bool runFields(int runNo, QString& line, QString* temperature, QString* unit) const;
    QString serialLine() const;
    static QString resultTitles();

    DataBaseResult* m_db;
    QString m_dateFormat;
    QString m_serialNo;
};

#endif // RESULTEXPORTTEXT_H
