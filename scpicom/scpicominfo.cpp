/*
 * Fixed module identifier and version texts that tag the SCPI module's error records.
 */
#include "scpicom/scpicominfo.h"

const char* ScpiComInfo::ModuleId()
{
    return "XERA10-SF-0041";
}

QString ScpiComInfo::Version()
{
    return QStringLiteral("1.4.0");
}
