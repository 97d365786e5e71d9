#ifndef KT7TEST_METHODFILE_H
#define KT7TEST_METHODFILE_H

#include <memory>

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>

#include "datahandling/database/databasemethod.h"

class Method;

namespace KT7Test {

// The header fields of a generated method card.
struct MethodRow
{
    QString product;
    QString lot;
    QString name;
    QString expiry;
};

// The code generator's method text with the row's header, as a card carries it.
QString methodText(const MethodRow& row);
// The code generator's method with the row's header, read by the protocol
// parser as a card's text would be; false when the parser refuses it.
bool parsedMethod(const MethodRow& row, Method& method);
// Parses and stores each row in order (no replacing); false at the first
// failure. The database takes no expired method, so a row whose expiry has
// passed (or is no date) is stored as valid and then given its expiry text
// in the file, as time would have done.
bool storeMethods(DataBaseMethod& db, QSqlDatabase connection, const QList<MethodRow>& rows);
// ISO text of today plus days.
QString isoDay(int days);
// The installed tests the catalogue is tested with: product ids "A1", "a1",
// "B1" and "a10" (two lots each but the last), names that sort apart by
// case, and expiries of yesterday, today, later, none and one that is no
// ISO date.
QList<MethodRow> catalogueRows();

// A method database on a temporary file under a connection of its own.
class MethodFile
{
public:
    explicit MethodFile(int maxCount = 100);
    ~MethodFile();
    MethodFile(const MethodFile&) = delete;
    MethodFile& operator=(const MethodFile&) = delete;

    bool isOpen() const { return m_open; }
    DataBaseMethod& db() { return *m_db; }
    QSqlDatabase connection() const;
    bool store(const QList<MethodRow>& rows) { return storeMethods(*m_db, connection(), rows); }

private:
    QTemporaryDir m_dir;
    QString m_connection;
    std::unique_ptr<DataBaseMethod> m_db;
    bool m_open = false;
};

} // namespace KT7Test

#endif // KT7TEST_METHODFILE_H
