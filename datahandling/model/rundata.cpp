/*
 * Registers RunData with the Qt meta-type system at static initialisation.
 */
#include "datahandling/model/rundata.h"

namespace {
const int runDataType = qRegisterMetaType<RunData>("RunData");
}

RunData::RunData()
{
    Q_UNUSED(runDataType)
}
