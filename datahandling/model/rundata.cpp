#include "datahandling/model/rundata.h"

namespace {
const int registeredType = qRegisterMetaType<RunData>("RunData");
}

RunData::RunData()
{
    Q_UNUSED(registeredType)
}
