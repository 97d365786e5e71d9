/*
 * Builds method code texts from rows, parses them into Methods and stores them in a method
 * database. A row whose expiry is past or not ISO is parsed with a fixed replacement expiry, and
 * its original expiry is then written back with SQL. catalogueRows gives sample rows covering
 * expired, today, empty, non-ISO and future expiries and product ids that differ only in case.
 * MethodFile owns such a database in a temporary directory under a connection name of its own.
 */
#include "tests/support/methodfile/methodfile.h"

#include <QDate>
#include <QSqlQuery>
#include <QVariant>

#include "datahandling/model/method.h"
#include "datahandling/protocol/protocolhandling.h"
#include "tests/support/codetext/codetextgenerator.h"

namespace KT7Test {

QString methodText(const MethodRow& row)
{
    // The generator's default fields, with four replaced; withChecksum completes the text.
    QStringList fields = CodeTextGenerator::methodFields();
    fields[CodeTextGenerator::ProductField] = row.product;
    fields[CodeTextGenerator::LotField] = row.lot;
    fields[CodeTextGenerator::NameField] = row.name;
    fields[CodeTextGenerator::ExpiryField] = row.expiry;
    return CodeTextGenerator::withChecksum(fields);
}

bool parsedMethod(const MethodRow& row, Method& method)
{
    ProtocolHandling handling;
    handling.init(QString());
    // False when the text does not analyse or analysing yields no method.
    if (!handling.analyse(methodText(row), false) || !handling.method())
        return false;
    method = *handling.method();
    return true;
}

bool storeMethods(DataBaseMethod& db, QSqlDatabase connection, const QList<MethodRow>& rows)
{
    for (const MethodRow& row : rows) {
        const QDate expiry = QDate::fromString(row.expiry, Qt::ISODate);
        // For example isoDay(-1) and "31.12.2099" (not ISO) count as passed; isoDay(0) is not
        // before today and "" is never passed, so both are stored as they are.
        const bool passed = !row.expiry.isEmpty() && (!expiry.isValid() || expiry < QDate::currentDate());
        MethodRow stored = row;
        if (passed)
            stored.expiry = QStringLiteral("2099-12-31");
        Method method;
        // Processing stops at the first failure, and rows stored before it stay in the database.
        if (!parsedMethod(stored, method) || !db.methodToDb(method, false, false))
            return false;
        if (!passed)
            continue;
        QSqlQuery query(connection);
        query.prepare(QStringLiteral("UPDATE methodlist SET expirydate = :expiry "
                                     "WHERE lotid = :lot AND productid = :product"));
        query.bindValue(QStringLiteral(":expiry"), row.expiry);
        query.bindValue(QStringLiteral(":lot"), row.lot);
        query.bindValue(QStringLiteral(":product"), row.product);
        // Also fails when no row matches the lot and product, so a parse that stored other ids is
        // caught.
        if (!query.exec() || query.numRowsAffected() < 1)
            return false;
    }
    return true;
}

QString isoDay(int days)
{
    // Offset in days from today, so the rows stay relative to the day the test runs.
    return QDate::currentDate().addDays(days).toString(Qt::ISODate);
}

QList<MethodRow> catalogueRows()
{
    return {
        {"B1", "LB-old", "Expired", isoDay(-1)},
        {"a1", "La-today", "CRP", isoDay(0)},
        {"A1", "LA-none", "Ferritin", ""},
        {"a10", "LX-odd", "Odd", "31.12.2099"},
        {"B1", "LB-1", "HbA1c", "2031-01-01"},
        {"a1", "La-2", "alpha", ""},
        {"A1", "LA-2", "Another", ""},
    };
}

MethodFile::MethodFile(int maxCount)
    : m_connection(QStringLiteral("METHODFILE_%1").arg(reinterpret_cast<quintptr>(this), 0, 16))
    , m_db(std::make_unique<DataBaseMethod>())
{
    // Opening is only tried when the temporary directory exists.
    m_open = m_dir.isValid()
             && m_db->initializeMethod(m_dir.filePath(QStringLiteral("method.db")), m_connection, maxCount);
}

MethodFile::~MethodFile()
{
    // The database object goes first, so the connection is no longer in use when it is removed.
    m_db.reset();
    QSqlDatabase::removeDatabase(m_connection);
}

QSqlDatabase MethodFile::connection() const
{
    // false: the connection is returned without opening it.
    return QSqlDatabase::database(m_connection, false);
}

} // namespace KT7Test
