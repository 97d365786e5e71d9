#ifndef DATAHANDLING_RESULTJSON_H
#define DATAHANDLING_RESULTJSON_H

#include <QJsonDocument>

class RunInfo;

// Builds the result document of a run for the laboratory host.
class ResultJson
{
public:
    // A part the run lacks is written as its defaults.
    static QJsonDocument create(const RunInfo& run, bool externalTemperatureSensor);
};

#endif // DATAHANDLING_RESULTJSON_H
