/*
 * Supplies the module id and version written into the context's error records.
 */
#include "context/contextinfo.h"

const char* ContextInfo::ModuleId()
{
    return "XERA10-SF-0006";
}

QString ContextInfo::Version()
{
    return QStringLiteral("1.3.0");
}
