#ifndef DATAHANDLING_PROTOCOLPARSERMETHODADDITIONALDATA_H
#define DATAHANDLING_PROTOCOLPARSERMETHODADDITIONALDATA_H

#include "datahandling/model/methodadditionaldata.h"
#include "datahandling/protocol/protocolparserbase.h"

// The additional data set of a method, protocol 16: rows of items separated
// by ';', each row closed by ':'. "\uXXXX" in an item closed by ';' stands
// for that character.
class ProtocolParserMethodAdditionalData : public ProtocolParserBase
{
public:
    ProtocolParserMethodAdditionalData(KT7ErrorInfo* errorInfo,
                                       DataHandlingErrorMessageTable* msgTable);
    ~ProtocolParserMethodAdditionalData() override;

    void init() override;
    int analyse() override;
    void reset() override;
    // In every parse state.
    MethodAdditionalData* methodAddData() const override;

    // Reads rows of 4 or 7 items from the parse position until a row of
    // another form; returns where the rows ended. Never fails.
    int parseMethodAddData(MethodAdditionalDataDictionary& dictionary);

private:
    mutable MethodAdditionalData m_data;
};

#endif // DATAHANDLING_PROTOCOLPARSERMETHODADDITIONALDATA_H
