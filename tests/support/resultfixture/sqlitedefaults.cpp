#include "tests/support/resultfixture/sqlitedefaults.h"

#include <sqlite3.h>

namespace KT7Test {

namespace {

int secureDeleteOff(sqlite3* db, const char** /*error*/, const sqlite3_api_routines* /*api*/)
{
    return sqlite3_exec(db, "PRAGMA secure_delete=OFF", nullptr, nullptr, nullptr);
}

void (*entryPoint())(void)
{
    return reinterpret_cast<void (*)(void)>(&secureDeleteOff);
}

} // namespace

PlainSqliteDefaults::PlainSqliteDefaults()
    : m_valid(sqlite3_auto_extension(entryPoint()) == SQLITE_OK)
{
}

PlainSqliteDefaults::~PlainSqliteDefaults()
{
    if (m_valid)
        sqlite3_cancel_auto_extension(entryPoint());
}

bool PlainSqliteDefaults::isValid() const
{
    return m_valid;
}

} // namespace KT7Test
