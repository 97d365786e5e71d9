#include "datahandling/protocol/protocolparsermethodadditionaldata.h"

#include <array>

#include "datahandling/protocol/parseconstants.h"

namespace {

int hexDigit(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// Replaces every "\uXXXX" by its character; a replaced character never
// starts a new escape.
QString unescape(const QString& item)
{
    QString out;
    out.reserve(item.size());
    int i = 0;
    while (i < item.size()) {
        if (item.at(i) == QLatin1Char('\\') && i + 5 < item.size()
            && item.at(i + 1) == QLatin1Char('u')) {
            int code = 0;
            bool hex = true;
            for (int k = 2; k < 6 && hex; ++k) {
                const int digit = hexDigit(item.at(i + k));
                hex = digit >= 0;
                code = code * 16 + digit;
            }
            if (hex) {
                out.append(QChar(static_cast<ushort>(code)));
                i += 6;
                continue;
            }
        }
        out.append(item.at(i));
        ++i;
    }
    return out;
}

} // namespace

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
    if (readText(dropped, true) < 0)
        return -1;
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

    while (position + 1 < text.size()) {
        ++position;
        const QChar c = text.at(position);
        if (c == ParseConstants::Separator) {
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
                items[separators] = unescape(items[separators]);
            ++separators;
        } else if (separators < int(items.size())) {
            items[separators].append(c);
        }
    }
    setParsePosition(position);
    return position;
}
