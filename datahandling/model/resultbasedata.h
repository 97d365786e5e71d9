#ifndef DATAHANDLING_RESULTBASEDATA_H
#define DATAHANDLING_RESULTBASEDATA_H

#include <QSharedData>

#include "datahandling/model/runinfo.h"

// The run copy that all views of one result share.
class ResultBaseData : public QSharedData
{
public:
    ResultBaseData() = default;
    explicit ResultBaseData(const RunInfo& run)
        : run(run)
    {
    }

    RunInfo run;
};

#endif // DATAHANDLING_RESULTBASEDATA_H
