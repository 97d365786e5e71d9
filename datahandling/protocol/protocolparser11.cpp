/*
 * Reads the cassette code number:version:product:lot:checksum: into one record. The header is read
 * without a storage location, so analyse starts from the ':' after the version and reads product,
 * lot and checksum in that order, each read moving the parse position. The record is given out
 * only after a full read whose checksum matched.
 */
#include "datahandling/protocol/protocolparser11.h"

#include <QDebug>

#include "datahandling/protocol/parseconstants.h"

using Msg = DataHandlingErrorMessageTable;

ProtocolParser11::ProtocolParser11(KT7ErrorInfo* errorInfo, DataHandlingErrorMessageTable* msgTable)
    : ProtocolParserBase(11, 1, errorInfo, msgTable)
{
}

ProtocolParser11::~ProtocolParser11() = default;

void ProtocolParser11::init()
{
}

int ProtocolParser11::analyse()
{
    m_record.setProtocolInfo(protocolInfoData());
    // One string for both ids: a lot id without its closing ':' leaves the
    // product id in it and fails without a message of its own.
    QString field;
    if (readText(field, false) < 0)
        return -1;
    m_record.setProductId(field);
    if (readText(field, false) < 0)
        return -1;
    m_record.setLotId(field);
    const int end = analyseChecksum(m_record, 0);
    if (end < 0)
        return -1;
    setParseSate(StateComplete);
    setParsePosition(end);
    return end;
}

void ProtocolParser11::reset()
{
    ProtocolParserBase::reset();
    m_record = Protocol11();
}

Protocol11* ProtocolParser11::protocol11() const
{
    return parseState() == StateComplete ? &m_record : nullptr;
}

int ProtocolParser11::parseProtocolInfo(ProtocolBase& header, int position, KT7ErrorInfo* error) const
{
    return parseProtocolNotation(header, position, error);
}

int ProtocolParser11::analyseChecksum(ProtocolBase& record, int start)
{
    long long stored = -1;
    const int end = analyseLongLongData(stored, lastError(), protocolString(), parsePosition(),
                                        false, 16);
    if (end < 0)
        return -1;
    record.setChecksum(stored);

    // Example: for 11:1:P:L:0a: the CRC covers 11:1:P:L:, from index 0 through the ':' in front of
    // the field. If that CRC were 0x0a1b2c3d, it pads to 0a1b2c3d, and its first two digits 0a
    // must equal the stored field. The field is read as hex, so a and 0a both pass, while a stored
    // value above ff formats to three or more digits and never matches.
    const QString computed =
        QStringLiteral("%1").arg(crcUpToParsePosition(start), 8, 16, QLatin1Char('0'));
    const QString topByte = computed.left(2);
    const QString storedHex = QStringLiteral("%1").arg(stored, 2, 16, QLatin1Char('0'));
    qDebug() << "Cassette checksum" << storedHex << "computed" << computed;
    if (storedHex == topByte)
        return end;
    raise(lastError(), Msg::ChecksumError, end, topByte, QString::number(stored, 16));
    return -1;
}
