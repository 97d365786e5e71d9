#ifndef DATAHANDLING_METHODADDITIONALDATA_H
#define DATAHANDLING_METHODADDITIONALDATA_H

#include "datahandling/model/methodadditionaldatadictionary.h"
#include "datahandling/model/methodinfo.h"
#include "datahandling/model/protocolbase.h"

// The additional data set of a method, with the header of its code text.
class MethodAdditionalData : public ProtocolBase
{
public:
    void setProtocolInfo(const ProtocolBase& other) { ProtocolBase::setProtocolInfo(other); }

    // True once a header was read into the record.
    bool isDataAvailable() const { return number() >= 0 && version() >= 0; }

    const MethodInfo& methodInfo() const { return m_methodInfo; }
    MethodInfo& methodInfo() { return m_methodInfo; }
    const MethodAdditionalDataDictionary& additionalData() const { return m_additionalData; }
    MethodAdditionalDataDictionary& additionalData() { return m_additionalData; }

private:
    MethodInfo m_methodInfo;
    MethodAdditionalDataDictionary m_additionalData;
};

#endif // DATAHANDLING_METHODADDITIONALDATA_H
