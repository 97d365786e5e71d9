#include "tests/support/methodfile/methodfile.h"

#include <QDate>

#include "datahandling/model/method.h"
#include "datahandling/protocol/protocolhandling.h"
#include "tests/support/codetext/codetextgenerator.h"

namespace KT7Test {

bool parsedMethod(const MethodRow& row, Method& method)
{
    QStringList fields = CodeTextGenerator::methodFields();
    fields[CodeTextGenerator::ProductField] = row.product;
    fields[CodeTextGenerator::LotField] = row.lot;
    fields[CodeTextGenerator::NameField] = row.name;
    fields[CodeTextGenerator::ExpiryField] = row.expiry;
    ProtocolHandling handling;
    handling.init(QString());
    if (!handling.analyse(CodeTextGenerator::withChecksum(fields), false) || !handling.method())
        return false;
    method = *handling.method();
    return true;
}

bool storeMethods(DataBaseMethod& db, const QList<MethodRow>& rows)
{
    for (const MethodRow& row : rows) {
        Method method;
        if (!parsedMethod(row, method) || !db.methodToDb(method, false, false))
            return false;
    }
    return true;
}

QString isoDay(int days)
{
    return QDate::currentDate().addDays(days).toString(Qt::ISODate);
}

MethodFile::MethodFile(int maxCount)
    : m_connection(QStringLiteral("METHODFILE_%1").arg(reinterpret_cast<quintptr>(this), 0, 16))
    , m_db(std::make_unique<DataBaseMethod>())
{
    m_open = m_dir.isValid()
             && m_db->initializeMethod(m_dir.filePath(QStringLiteral("method.db")), m_connection, maxCount);
}

MethodFile::~MethodFile()
{
    m_db.reset();
    QSqlDatabase::removeDatabase(m_connection);
}

QSqlDatabase MethodFile::connection() const
{
    return QSqlDatabase::database(m_connection, false);
}

} // namespace KT7Test
