/*
 * Declares the parser that takes a text by its form rather than by a number:version header, so
 * isResponsible and parseProtocolInfo are overridden together.
 */
#ifndef DATAHANDLING_PROTOCOLPARSER11A_H
#define DATAHANDLING_PROTOCOLPARSER11A_H

#include <QString>

#include "datahandling/model/protocol11.h"
#include "datahandling/protocol/protocolparserbase.h"

// The short cassette text product_lot: one '_', no ':', no checksum.
// Reported as protocol 11, version 1.
class ProtocolParser11a : public ProtocolParserBase
{
public:
    ProtocolParser11a(KT7ErrorInfo* errorInfo, DataHandlingErrorMessageTable* msgTable);
    ~ProtocolParser11a() override;

    void init() override;
    // True only for exactly one '_' and no ':', whatever number or version the header holds.
    bool isResponsible(const ProtocolBase& header) const override;
    int analyse() override;
    void reset() override;
    Protocol11* protocol11() const override;
    int parseProtocolInfo(ProtocolBase& header, int position, KT7ErrorInfo* error) const override;

private:
    mutable Protocol11 m_record;
    const QString _separator;
    const QString _notInProtocol;
};

#endif // DATAHANDLING_PROTOCOLPARSER11A_H
