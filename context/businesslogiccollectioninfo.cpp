/*
 * Supplies the module id and version written into this module's error records.
 */
#include "context/businesslogiccollectioninfo.h"

const char* BusinessLogicCollectionInfo::ModuleId()
{
    return "XERA10-SF-0008";
}

QString BusinessLogicCollectionInfo::Version()
{
    return QStringLiteral("1.2.0");
}
