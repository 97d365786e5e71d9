#ifndef DATAHANDLING_PROTOCOLPARSER11_H
#define DATAHANDLING_PROTOCOLPARSER11_H

#include "datahandling/model/protocol11.h"
#include "datahandling/protocol/protocolparserbase.h"

// Cassette code 11:1:product:lot:checksum: with a one-byte checksum.
class ProtocolParser11 : public ProtocolParserBase
{
public:
    ProtocolParser11(KT7ErrorInfo* errorInfo, DataHandlingErrorMessageTable* msgTable);
    ~ProtocolParser11() override;

    void init() override;
    int analyse() override;
    void reset() override;
    Protocol11* protocol11() const override;
    int parseProtocolInfo(ProtocolBase& header, int position, KT7ErrorInfo* error) const override;
    // The field must be the top byte of the CRC-32 of the text in front of it.
    int analyseChecksum(ProtocolBase& record, int start) override;

private:
    mutable Protocol11 m_record;
};

#endif // DATAHANDLING_PROTOCOLPARSER11_H
