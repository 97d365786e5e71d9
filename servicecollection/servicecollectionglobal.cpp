/*
 * Returns the module's fixed id and version as literals that live as long as the program.
 */
#include "servicecollection/servicecollectionglobal.h"

const char* ServiceCollectionGlobal::ModuleId()
{
    return "XERA10-SF-0007";
}

const char* ServiceCollectionGlobal::Version()
{
    return "1.6.0";
}
