/*
 * Fixed identity strings; error() in DataHandlingErrorMessageTable passes ModuleId with each
 * message.
 */
#include "datahandling/model/datahandling.h"

namespace DataHandling {

const char* ModuleId()
{
    return "XERA10-SF-0011";
}

const char* Version()
{
    return "2.4.0";
}

} // namespace DataHandling
