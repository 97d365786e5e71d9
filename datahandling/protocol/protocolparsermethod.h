#ifndef DATAHANDLING_PROTOCOLPARSERMETHOD_H
#define DATAHANDLING_PROTOCOLPARSERMETHOD_H

#include "datahandling/model/method.h"
#include "datahandling/protocol/protocolparserbase.h"

// A whole test method, protocol 12. An additional-data text may follow the
// checksum in the same code text; the dispatcher reads it and hands it back
// through setAdditionalData.
class ProtocolParserMethod : public ProtocolParserBase
{
public:
    ProtocolParserMethod(KT7ErrorInfo* errorInfo, DataHandlingErrorMessageTable* msgTable);
    ~ProtocolParserMethod() override;

    void init() override;
    int analyse() override;
    void reset() override;
    // Only once the method is complete.
    Method* methodData() override;
    const Method* methodData() const override;

    void setAdditionalData(const MethodAdditionalData* data);

    int parseSampleList(QList<MethodSampleList>& samples);
    int parseScanList(QList<MethodScanList>& scans);
    int parseParameterData(QList<ParameterData>& parameters);
    int parseRatio(ParaEvalRatioData& ratio);
    int parseFinalResult(FinalEvalResultRow& row, int conditionCount);

private:
    int parseSample(MethodSampleList& sample);
    int parseScan(MethodScanList& scan);
    int parseParameter(ParameterData& parameter);
    int parseBins(QList<ParaBinData>& bins);
    // Reads the count, then one block per count; each block consumes at
    // least one field, so a count larger than the text ends at its end.
    template<typename T, typename ReadBlock>
    int parseSection(QList<T>& list, ReadBlock readBlock);

    Method m_method;
};

#endif // DATAHANDLING_PROTOCOLPARSERMETHOD_H
