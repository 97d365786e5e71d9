/*
 * Reads the short text product_lot, which has no header, into a Protocol11 record. The parser
 * claims a text by its shape alone and fills in its own number and version, so setProtocolString
 * marks the header read and analyse only splits the text at the '_'.
 */
#include "datahandling/protocol/protocolparser11a.h"

ProtocolParser11a::ProtocolParser11a(KT7ErrorInfo* errorInfo, DataHandlingErrorMessageTable* msgTable)
    : ProtocolParserBase(11, 1, errorInfo, msgTable)
    , _separator(QStringLiteral("_"))
    , _notInProtocol(QStringLiteral(":"))
{
}

ProtocolParser11a::~ProtocolParser11a() = default;

void ProtocolParser11a::init()
{
}

bool ProtocolParser11a::isResponsible(const ProtocolBase& header) const
{
    const QString text = header.text();
    return text.count(_separator) == 1 && !text.contains(_notInProtocol);
}

int ProtocolParser11a::parseProtocolInfo(ProtocolBase& header, int, KT7ErrorInfo*) const
{
    if (!isResponsible(header))
        return -1;
    header.setNumber(number());
    header.setVersion(version());
    return 1;
}

int ProtocolParser11a::analyse()
{
    const QString text = protocolString();
    m_record.setProtocolInfo(protocolInfoData());
    m_record.setText(text);
    // Trimmed first, so surrounding spaces stay out of the ids: P1_L7 gives product P1 and lot L7,
    // and _L7 gives an empty product.
    const QStringList parts = text.trimmed().split(_separator, Qt::KeepEmptyParts);
    if (parts.size() < 2)
        return -1;
    m_record.setLotId(parts.last());
    m_record.setProductId(parts.first());
    setParseSate(StateComplete);
    return text.size();
}

void ProtocolParser11a::reset()
{
    ProtocolParserBase::reset();
    m_record = Protocol11();
}

Protocol11* ProtocolParser11a::protocol11() const
{
    return parseState() == StateComplete ? &m_record : nullptr;
}
