#ifndef DATAHANDLING_PROTOCOLPARSERIPM_H
#define DATAHANDLING_PROTOCOLPARSERIPM_H

#include <QList>

#include "datahandling/model/protocolipm.h"
#include "datahandling/protocol/protocolparserbase.h"

// An image-processing method text, protocol 13: 13:1:<text>:<checksum>:
// The text may hold ':'; the last two ':' of the code text bound the checksum.
class ProtocolParserIpm : public ProtocolParserBase
{
public:
    ProtocolParserIpm(KT7ErrorInfo* errorInfo, DataHandlingErrorMessageTable* msgTable);
    ~ProtocolParserIpm() override;

    void init() override;
    int parseProtocolInfo(ProtocolBase& header, int position, KT7ErrorInfo* error) const override;
    // Adds one record per text whose checksum holds.
    int analyse() override;
    void reset() override;
    // The records of every good text since the last reset, once the last text was good.
    QList<ProtocolIpm>* protocolIpm() const override;

private:
    mutable QList<ProtocolIpm> m_ipmList;
};

#endif // DATAHANDLING_PROTOCOLPARSERIPM_H
