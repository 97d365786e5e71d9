/*
 * Builds semicolon-separated export texts from stored runs. results and rawData both begin with
 * serialLine and a title line, then call runFields for each run number to fill the nine common
 * fields from the database. rawData also appends the temperature and the parameter groups, and it
 * widens its titles to the largest group count it has seen. field quotes a value that holds
 * separators, quotes or line breaks, and textField also marks formula-like text.
 */
#include "gui/viewmodels/system/resultexporttext.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>

#include "datahandling/database/databaseresult.h"

namespace {

// Uses the ConnectStatusViewModel context, matching the QT_TRANSLATE_NOOP marks below that let the
// title strings be extracted.
QString title(const char* text)
{
    return QCoreApplication::translate("ConnectStatusViewModel", text);
}

const QLatin1Char lineEnd('\n');

} // namespace

ResultExportText::ResultExportText(DataBaseResult* db, const QString& dateFormat, const QString& serialNo)
    : m_db(db)
    , m_dateFormat(dateFormat.isEmpty() ? QStringLiteral("yyyy-MM-dd") : dateFormat)
    , m_serialNo(serialNo)
{
}

QString ResultExportText::field(const QString& value)
{
    static const QLatin1Char quote('"');
    // Example: a;b becomes "a;b"; and say "x" becomes "say ""x""";, with inner quotes doubled as
    // CSV readers expect.
    const bool needsQuotes = value.contains(QLatin1Char(';')) || value.contains(quote)
                             || value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r'));
    if (!needsQuotes)
        return value + QLatin1Char(';');
    QString quoted = value;
    quoted.replace(quote, QStringLiteral("\"\""));
    return quote + quoted + quote + QLatin1Char(';');
}

QString ResultExportText::textField(const QString& value)
{
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    // Example: =SUM(A1) becomes "'=SUM(A1)"; and -5 becomes "'-5"; while an empty value or 12 goes
    // through field. A value caught here is always quoted, even without a separator in it.
    if (value.isEmpty() || !formulaStarts.contains(value.front()))
        return field(value);
    QString quoted = value;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QStringLiteral("\"'") + quoted + QStringLiteral("\";");
}

QString ResultExportText::temperatureText(const QString& stored, const QString& unit)
{
    bool ok = false;
    const double value = stored.trimmed().toDouble(&ok);
    // Example: " 21.456 " with unit C gives "21.5 C"; a blank value, "abc", an infinity or -300
    // all give "~".
    if (stored.trimmed().isEmpty() || !ok || !qIsFinite(value) || value <= -300.0)
        return QStringLiteral("~");
    return QString::number(value, 'f', 1) + QLatin1Char(' ') + unit;
}

QString ResultExportText::serialLine() const
{
    // One line of two fields: the translated label and the serial number.
    return field(title(QT_TRANSLATE_NOOP("ConnectStatusViewModel", "SerialNo."))) + textField(m_serialNo) + lineEnd;
}

QString ResultExportText::resultTitles()
{
    QString line;
    for (const char* text : {QT_TRANSLATE_NOOP("ConnectStatusViewModel", "User"),
                             QT_TRANSLATE_NOOP("ConnectStatusViewModel", "RunNo."),
                             QT_TRANSLATE_NOOP("ConnectStatusViewModel", "Date"),
                             QT_TRANSLATE_NOOP("ConnectStatusViewModel", "Expiry Date"),
                             QT_TRANSLATE_NOOP("ConnectStatusViewModel", "Product ID"),
                             QT_TRANSLATE_NOOP("ConnectStatusViewModel", "LOT ID"),
                             QT_TRANSLATE_NOOP("ConnectStatusViewModel", "Sample ID"),
                             QT_TRANSLATE_NOOP("ConnectStatusViewModel", "TestName"),
                             QT_TRANSLATE_NOOP("ConnectStatusViewModel", "Result")})
        line += field(title(text));
    // Nine titles, in the same order as the nine fields that runFields writes.
    return line;
}

bool ResultExportText::runFields(int runNo, QString& line, QString* temperature, QString* unit) const
{
    // Without a database, every run counts as not stored.
    if (!m_db)
        return false;
    QString name, productId, lotId, userId, result, sampleId;
    QDate expiry;
    QDateTime when;
    // The temperature form of the query also dereferences unit, so a caller that passes
    // temperature must pass unit too.
    const bool found = temperature ? m_db->singleResultFromDb(runNo, name, productId, lotId, expiry, userId, when,
                                                              result, sampleId, *temperature, *unit)
                                   : m_db->singleResultFromDb(runNo, name, productId, lotId, expiry, userId, when,
                                                              result, sampleId);
    if (!found)
        return false;
    // Time is kept to minutes and seconds are dropped. An invalid expiry below gives an empty
    // field rather than a formatted invalid date.
    const QString date = when.date().toString(m_dateFormat) + QLatin1Char(' ') + when.time().toString(QStringLiteral("hh:mm"));
    // The dates follow the operator's format: guarded as texts.
    line = textField(userId) + field(QString::number(runNo)) + textField(date)
           + textField(expiry.isValid() ? expiry.toString(m_dateFormat) : QString()) + textField(productId)
           + textField(lotId) + textField(sampleId) + textField(name) + textField(result);
    return true;
}

QString ResultExportText::results(const QVector<int>& runNumbers) const
{
    QString output = serialLine() + resultTitles() + lineEnd;
    // A run that is not found still adds an empty line, so body line n stays run n of the list.
    for (int runNo : runNumbers) {
        QString line;
        if (runFields(runNo, line, nullptr, nullptr))
            output += line;
        output += lineEnd;
    }
    return output;
}

QString ResultExportText::rawData(const QVector<int>& runNumbers, bool externalTemperature) const
{
    QString lines;
    int largest = 0;
    for (int runNo : runNumbers) {
        QString line;
        QString temperature;
        QString unit;
        if (runFields(runNo, line, externalTemperature ? &temperature : nullptr, &unit)) {
            if (externalTemperature)
                line += field(temperatureText(temperature, unit));
            QStringList parameters;
            // m_db is not null here, because runFields returns true only when a database is set.
            if (m_db->singleParameterDetailsResultsFromDb(runNo, parameters, false)) {
                // Each parameter: its name and result text, then two numbers.
                for (int i = 0; i < parameters.size(); ++i)
                    line += i % 4 < 2 ? textField(parameters.at(i)) : field(parameters.at(i));
                // Counted in list entries, not in groups; the title loop divides by four.
                largest = qMax(largest, parameters.size());
            }
            lines += line;
        }
        lines += lineEnd;
    }

    QString titles = resultTitles();
    if (externalTemperature)
        titles += field(title(QT_TRANSLATE_NOOP("ConnectStatusViewModel", "Temperature")));
    // Example: runs with 8 and 13 entries give largest 13 and three title groups, so a trailing
    // partial group has no titles.
    for (int group = 1; group <= largest / 4; ++group) {
        const QString number = QString::number(group);
        titles += field(title(QT_TRANSLATE_NOOP("ConnectStatusViewModel", "Parameter")) + number) + field(title(QT_TRANSLATE_NOOP("ConnectStatusViewModel", "Value")) + number)
                  + field(title(QT_TRANSLATE_NOOP("ConnectStatusViewModel", "PeakHeight")) + number) + field(title(QT_TRANSLATE_NOOP("ConnectStatusViewModel", "PeakPosition [mm]")) + number);
    }
    // The titles are built after the rows because their width depends on the largest parameter
    // list; the serial line still comes first in the output.
    return serialLine() + titles + lineEnd + lines;
}
