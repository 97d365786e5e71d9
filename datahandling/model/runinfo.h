#ifndef DATAHANDLING_RUNINFO_H
#define DATAHANDLING_RUNINFO_H

#include <memory>

#include <QJsonDocument>
#include <QString>

#include "datahandling/model/method.h"
#include "datahandling/model/rawdata.h"
#include "datahandling/model/rundata.h"
#include "datahandling/model/runresult.h"

// The record of one measurement run. Its four parts are made on demand;
// reset() keeps existing parts (pointers to them stay valid).
class RunInfo
{
public:
    RunInfo();
    RunInfo(const RunInfo& other);
    RunInfo& operator=(const RunInfo& other);
    ~RunInfo();

    // Every part exists afterwards, at its defaults.
    void reset();
    void setMethod(const Method* method);
    void setTestSampleId(const QString& id);

    // The document sent to the laboratory host. The run must have all parts.
    QJsonDocument createJson(bool externalTemperatureSensor) const;

    const Method* methodData() const { return m_method.get(); }
    Method* methodData() { return m_method.get(); }
    const RunData* runData() const { return m_runData.get(); }
    RunData* runData() { return m_runData.get(); }
    const RawData* rawData() const { return m_rawData.get(); }
    RawData* rawData() { return m_rawData.get(); }
    const RunResult* resultData() const { return m_result.get(); }
    RunResult* resultData() { return m_result.get(); }

private:
    std::unique_ptr<Method> m_method;
    std::unique_ptr<RunData> m_runData;
    std::unique_ptr<RawData> m_rawData;
    std::unique_ptr<RunResult> m_result;
};

#endif // DATAHANDLING_RUNINFO_H
