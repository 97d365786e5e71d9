#include "datahandling/database/databaseintegrity.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace DataHandling {

namespace {

// A badly damaged file lists a line per broken page; a few tell enough.
constexpr int kFindingsShown = 5;

} // namespace

QString DatabaseIntegrity::quickCheck(QSqlDatabase db)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA quick_check")))
        return query.lastError().text();
    QStringList findings;
    while (query.next())
        findings << query.value(0).toString().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Only a single "ok" line means a sound file; "ok" next to other lines still counts as
    // findings.
    if (findings == QStringList{QStringLiteral("ok")})
        return QString();
    findings = findings.mid(0, kFindingsShown);
    if (query.lastError().isValid())
        findings << query.lastError().text();
    // With no rows and no error the answer is "no answer".
    return findings.isEmpty() ? QStringLiteral("no answer") : findings.join(QStringLiteral("; "));
}

} // namespace DataHandling
