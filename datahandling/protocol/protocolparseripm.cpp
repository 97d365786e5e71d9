/*
 * Reads protocol 13, a free text closed by a checksum, after a number:version header. Each text
 * whose checksum holds adds one record to a list kept until reset, and the list is given out only
 * while the state is complete.
 */
#include "datahandling/protocol/protocolparseripm.h"

#include "datahandling/protocol/parseconstants.h"

ProtocolParserIpm::ProtocolParserIpm(KT7ErrorInfo* errorInfo, DataHandlingErrorMessageTable* msgTable)
    : ProtocolParserBase(13, 1, errorInfo, msgTable)
{
}

ProtocolParserIpm::~ProtocolParserIpm() = default;

void ProtocolParserIpm::init()
{
}

int ProtocolParserIpm::parseProtocolInfo(ProtocolBase& header, int position, KT7ErrorInfo* error) const
{
    return parseProtocolNotation(header, position, error);
}

int ProtocolParserIpm::analyse()
{
    const QString text = protocolString();
    const int headerEnd = parsePosition();
    ProtocolIpm record;
    record.setProtocolInfo(protocolInfoData());

    // lastIndexOf counts a negative start from the end: never hand it one.
    const int last = text.lastIndexOf(ParseConstants::Separator);
    // Example: in 13:1:a:b:ff: the header ends at 4, the last ':' is at 11 and checksumStart is 8,
    // so the text is a:b and the CRC covers 13:1:a:b:.
    const int checksumStart = last > 0 ? text.lastIndexOf(ParseConstants::Separator, last - 1) : -1;
    if (checksumStart > headerEnd + 1)
        record.setIpmTxt(text.mid(headerEnd + 1, checksumStart - headerEnd - 1));

    setParsePosition(checksumStart);
    const int end = analyseChecksum(record, 0);
    // A text whose checksum failed is dropped: it is never handed out later.
    if (end < 0)
        return -1;
    m_ipmList.append(record);
    setParseSate(StateComplete);
    setParsePosition(end);
    return end;
}

void ProtocolParserIpm::reset()
{
    ProtocolParserBase::reset();
    m_ipmList.clear();
}

QList<ProtocolIpm>* ProtocolParserIpm::protocolIpm() const
{
    return parseState() == StateComplete ? &m_ipmList : nullptr;
}
