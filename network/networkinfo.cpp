/*
 * Both return literals, so the pointers stay valid for the whole program.
 */
#include "network/networkinfo.h"

const char* NetworkInfo::ModuleId()
{
    return "XERA10-SF-0006";
}

const char* NetworkInfo::Version()
{
    return "1.3.0";
}
