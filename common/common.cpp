/*
 * Returns the component's fixed module id and version as string literals.
 */
#include "common/common.h"

const char* Common::ModuleId()
{
    return "XERA10-SF-0003";
}

const char* Common::Version()
{
    return "1.011.0";
}
