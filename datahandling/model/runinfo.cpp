/*
 * Keeps the four parts of a run record: method, run data, raw data and result. reset() creates any
 * missing part and overwrites existing ones with defaults in place. Copying first resets the
 * target and then copies only the parts the source has. createJson hands the whole record to
 * ResultJson.
 */
#include "datahandling/model/runinfo.h"

#include <QDebug>

#include "datahandling/model/resultjson.h"

namespace {

// Overwrites an existing part in place, so that pointers to it stay valid.
template<typename T>
void resetPart(std::unique_ptr<T>& part)
{
    if (part)
        *part = T();
    else
        part = std::make_unique<T>();
}

// The target must already exist. operator= meets this by calling reset() first.
template<typename T>
void copyPart(std::unique_ptr<T>& target, const std::unique_ptr<T>& source)
{
    if (source)
        *target = *source;
}

} // namespace

RunInfo::RunInfo() = default;

// Starts with all four parts null and lets operator= create and fill them.
RunInfo::RunInfo(const RunInfo& other)
{
    *this = other;
}

RunInfo& RunInfo::operator=(const RunInfo& other)
{
    if (this == &other)
        return *this;
    // After this every part exists, so copyPart can assign into it. A part the source lacks stays
    // at its defaults instead of becoming null.
    reset();
    copyPart(m_method, other.m_method);
    copyPart(m_runData, other.m_runData);
    copyPart(m_rawData, other.m_rawData);
    copyPart(m_result, other.m_result);
    return *this;
}

RunInfo::~RunInfo() = default;

void RunInfo::reset()
{
    resetPart(m_method);
    resetPart(m_runData);
    resetPart(m_rawData);
    resetPart(m_result);
}

void RunInfo::setMethod(const Method* method)
{
    // Creates the method part on first use. A null argument then leaves it at its defaults.
    if (!m_method)
        m_method = std::make_unique<Method>();
    if (method)
        *m_method = *method;
}

void RunInfo::setTestSampleId(const QString& id)
{
    // Unlike setMethod, this never creates the run data, so reset() must have run before the id
    // can be stored.
    if (!m_runData) {
        qCritical() << "RunInfo::setTestSampleId: no run data, sample id dropped";
        return;
    }
    m_runData->setTestSampleId(id);
}

QJsonDocument RunInfo::createJson(bool externalTemperatureSensor) const
{
    return ResultJson::create(*this, externalTemperatureSensor);
}
