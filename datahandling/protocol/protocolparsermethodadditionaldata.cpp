/*
 * Parses a protocol-16 text into a MethodAdditionalData. analyse stores the protocol info, reads
 * the method info, skips one text field, reads the additional-data rows into the dictionary, then
 * checks the checksum from the start position. m_data is mutable so the const accessor can hand
 * out a writable pointer. reset clears it together with the base state.
 */
#include "datahandling/protocol/protocolparsermethodadditionaldata.h"

#include <array>

#include "common/unicodeescape.h"
#include "datahandling/protocol/parseconstants.h"

ProtocolParserMethodAdditionalData::ProtocolParserMethodAdditionalData(
    KT7ErrorInfo* errorInfo, DataHandlingErrorMessageTable* msgTable)
    : ProtocolParserBase(16, 1, errorInfo, msgTable)
{
}

ProtocolParserMethodAdditionalData::~ProtocolParserMethodAdditionalData() = default;

void ProtocolParserMethodAdditionalData::init()
{
}

int ProtocolParserMethodAdditionalData::analyse()
{
    m_data.setProtocolInfo(protocolInfoData());
    if (parseMethodInfo(m_data.methodInfo()) < 0)
        return -1;
    QString dropped;
    // The field after the method info is read and thrown away. A failure to read it still fails
    // the whole parse.
    if (readText(dropped, true) < 0)
        return -1;
    // The result is ignored because the row reader sets the parse position itself, and the
    // checksum check starts from startPosition.
    parseMethodAddData(m_data.additionalData());
    const int end = analyseChecksum(m_data, startPosition());
    if (end < 0)
        return -1;
    setParseSate(StateComplete);
    setParsePosition(end);
    return end;
}

void ProtocolParserMethodAdditionalData::reset()
{
    ProtocolParserBase::reset();
    m_data = MethodAdditionalData();
}

MethodAdditionalData* ProtocolParserMethodAdditionalData::methodAddData() const
{
    return &m_data;
}

int ProtocolParserMethodAdditionalData::parseMethodAddData(MethodAdditionalDataDictionary& dictionary)
{
    const QString text = protocolString();
    std::array<QString, 7> items;
    int separators = 0;
    int rows = 0;
    int position = parsePosition();
    int rowEnd = position;

    // The pre-increment skips the character at the start position itself. Example: after it,
    // "A;1;mg;x:" gives separators 3 at ':', so row 1 gets name A, value 1, unit mg and option x.
    // The last item is not closed by ';', so it is not decoded.
    while (position + 1 < text.size()) {
        ++position;
        const QChar c = text.at(position);
        if (c == ParseConstants::Separator) {
            // A ':' after any other count of ';' stops reading and rewinds to the ':' of the last
            // complete row. An eighth or later item is never stored, but its ';' still counts, so
            // such a row also stops reading.
            if (separators != 3 && separators != 6) {
                position = rowEnd;
                break;
            }
            AdditionalDataItem item;
            item.number = ++rows;
            item.name = items[0];
            item.value = items[1];
            item.unit = items[2];
            if (separators == 3) {
                item.option = items[3];
            } else {
                item.text = items[3];
                item.option = items[4];
                item.type = items[5];
                item.reference = items[6];
            }
            dictionary.setAdditionalDataRow(item);
            items.fill(QString());
            separators = 0;
            rowEnd = position;
        } else if (c == ParseConstants::ItemSeparator) {
            if (separators < int(items.size()))
                items[separators] = Kt7Util::UnicodeEscape::decode(items[separators]);
            ++separators;
        } else if (separators < int(items.size())) {
            items[separators].append(c);
        }
    }
    setParsePosition(position);
    return position;
}
