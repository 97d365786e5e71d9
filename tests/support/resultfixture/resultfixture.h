#ifndef KT7TEST_RESULTFIXTURE_H
#define KT7TEST_RESULTFIXTURE_H

#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>

#include <memory>

#include "datahandling/database/databaseresult.h"
#include "datahandling/model/runinfo.h"

class SettingsSystem;

namespace KT7Test {

// A finished run as the measurement worker stores it: a method of two
// samples, two scans and three parameters with additional data, two sample
// images of imageBytes, two full curves and three parameter results. With
// more parameters, every one but the third is reported.
RunInfo fixtureRun(int runNo, int imageBytes = 1024, int parameters = 3);

// The thirteen tables of a result file.
QStringList resultTables();
// Rows per table.
QMap<QString, int> tableCounts(QSqlDatabase db);
// The first value of a statement, or an invalid value.
QVariant scalar(QSqlDatabase db, const QString& statement);
bool exec(QSqlDatabase db, const QString& statement);
// A trigger "refuse" that fails every INSERT or DELETE (event) on the table
// with the text "refused by test", or only the rows that meet the condition
// (an SQL expression over NEW or OLD); dropRefusal removes it.
bool refuse(QSqlDatabase db, const QString& event, const QString& table, const QString& condition = QString());
bool dropRefusal(QSqlDatabase db);

// Whether the database file or the log beside it holds the bytes anywhere,
// deleted rows included.
bool fileOrLogHolds(const QString& path, const QByteArray& bytes);
// Moves what the log holds into the file of the connection and overwrites
// one of its pages with 0xff bytes from byte from of the page on, as a
// failing card would: page 1 holds the header (its first 100 bytes) and the
// start of the schema, 0 picks the middle page.
bool overwritePage(QSqlDatabase db, int page, int from = 0);

// A result file in a temporary folder, opened under a connection name of
// its own. With external set, the system settings turn the external
// temperature sensor option on.
class ResultFile
{
public:
    explicit ResultFile(int maxCount = 500, bool external = false);
    ~ResultFile();

    bool isOpen() const { return m_open; }
    DataBaseResult& db() { return *m_db; }
    QString path() const;
    QSqlDatabase connection() { return m_db->database(); }
    // Opens the same file again in a new object, as a restart does.
    bool reopen(int maxCount, bool external);
    SettingsSystem* settings() { return m_settings.get(); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<SettingsSystem> m_settings;
    std::unique_ptr<DataBaseResult> m_db;
    bool m_open = false;
};

} // namespace KT7Test

#endif // KT7TEST_RESULTFIXTURE_H
