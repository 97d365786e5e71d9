/*
 * Holds the reading machinery shared by the code-text parsers. setProtocolString stores the text
 * and lets the subclass's parseProtocolInfo read the header; analyse in the subclass then walks
 * the fields with the read helpers, which all go through parseValue and advance the shared parse
 * position only on success. Numbers are read by analyseData, which splits off one field and
 * converts it, reporting a bad value at the ':' in front of it. Checksums are CRC-32 values over
 * the text up to the parse position.
 */
#include "datahandling/protocol/protocolparserbase.h"

#include <QDate>
#include <QDebug>

#include "common/kt_crc.h"
#include "datahandling/protocol/parseconstants.h"

using Msg = DataHandlingErrorMessageTable;

ProtocolParserBase::ProtocolParserBase(int number, int version, KT7ErrorInfo* errorInfo,
                                       DataHandlingErrorMessageTable* msgTable)
    : m_number(number)
    , m_version(version)
    , m_errorInfo(errorInfo)
    , m_msgTable(msgTable)
{
}

ProtocolParserBase::~ProtocolParserBase() = default;

// The start is the first character of the protocol and the parse position sits on the ':' in front
// of it (-1 for a text starting at index 0). The parse position takes the header's end even when
// that is -1, and the state becomes header-read only when isResponsible accepts the header;
// otherwise the state is left as it was.
int ProtocolParserBase::setProtocolString(const QString& text, int position)
{
    m_startPosition = position + 1;
    m_parsePosition = position;
    m_protocolInfo.reset();
    m_protocolInfo.setText(text);
    const int end = parseProtocolInfo(m_protocolInfo, position, m_errorInfo);
    m_parsePosition = end;
    if (isResponsible(m_protocolInfo))
        m_parseState = StateHeaderRead;
    return end;
}

bool ProtocolParserBase::isResponsible(const ProtocolBase& header) const
{
    return header.number() == number() && header.version() == version();
}

int ProtocolParserBase::number() const
{
    return m_number;
}

int ProtocolParserBase::version() const
{
    return m_version;
}

void ProtocolParserBase::reset()
{
    m_parsePosition = -1;
    m_parseState = StateReset;
    m_protocolInfo.reset();
    m_startPosition = 0;
}

Protocol11* ProtocolParserBase::protocol11() const
{
    return nullptr;
}

Method* ProtocolParserBase::methodData()
{
    return nullptr;
}

const Method* ProtocolParserBase::methodData() const
{
    return nullptr;
}

MethodAdditionalData* ProtocolParserBase::methodAddData() const
{
    return nullptr;
}

QList<ProtocolIpm>* ProtocolParserBase::protocolIpm() const
{
    return nullptr;
}

int ProtocolParserBase::parseProtocolInfo(ProtocolBase& header, int position,
                                          KT7ErrorInfo* error) const
{
    return parseHeader(header, position, error, true);
}

int ProtocolParserBase::parseProtocolNotation(ProtocolBase& header, int position,
                                              KT7ErrorInfo* error) const
{
    return parseHeader(header, position, error, false);
}

// Example without storage location: in 11:1:P:L:ab: the number field closes at 2 and the version
// at 4, so 4 is returned; with storage location a third integer is read, so 12:1:3: returns 6. The
// first field is read twice, once as text to test for a number and once by analyseIntData, and a
// valid number other than this parser's gives -1 with no message.
int ProtocolParserBase::parseHeader(ProtocolBase& header, int position, KT7ErrorInfo* error,
                                    bool withStorageLocation) const
{
    const QString text = header.text();
    // A first field that is no number is no error: the text is just not ours.
    QString first;
    parseValue(first, error, text, position, ParseConstants::Separator, !withStorageLocation);
    bool isNumber = false;
    first.toInt(&isNumber, 10);
    if (!isNumber)
        return -1;

    int protocolNumber = 0;
    int end = analyseIntData(protocolNumber, error, text, position, false, 10);
    if (end < 0 || protocolNumber != number())
        return -1;
    header.setNumber(protocolNumber);

    int value = 0;
    end = analyseIntData(value, error, text, end, false, 10);
    if (end < 0)
        return -1;
    header.setVersion(value);
    if (!withStorageLocation)
        return end;

    end = analyseIntData(value, error, text, end, false, 10);
    if (end < 0)
        return -1;
    header.setStorageLocation(value);
    return end;
}

// Reads from the parse position, which must sit on the ':' in front of the dropped field. An empty
// expiry date skips the ISO check but is still handed to the method info, whose isExpiryDateValid
// then decides. The parse position moves only after all five fields were read, so a failure leaves
// it where it was.
int ProtocolParserBase::parseMethodInfo(MethodInfo& info)
{
    const QString text = protocolString();
    // One string for all five fields: a field without its closing ':' keeps
    // the previous field's text and fails without a message of its own.
    QString field;
    int end = parseValue(field, m_errorInfo, text, m_parsePosition, ParseConstants::Separator, true);
    if (end < 0)
        return -1;
    end = parseValue(field, m_errorInfo, text, end, ParseConstants::Separator, true);
    if (end < 0)
        return -1;
    if (!field.isEmpty() && !QDate::fromString(field, Qt::ISODate).isValid()) {
        raise(m_errorInfo, Msg::NoIsoDate, field, end);
        return -1;
    }
    info.setExpiryDate(field);
    if (!info.isExpiryDateValid()) {
        raise(m_errorInfo, Msg::ExpiryDateExceeded);
        return -1;
    }

    // Order of the three remaining fields; none of them may be empty.
    void (MethodInfo::*const setters[])(const QString&) = {
        &MethodInfo::setMethodName, &MethodInfo::setProductId, &MethodInfo::setLotId};
    for (auto setter : setters) {
        end = parseValue(field, m_errorInfo, text, end, ParseConstants::Separator, false);
        if (end < 0)
            return -1;
        (info.*setter)(field);
    }
    m_parsePosition = end;
    return end;
}

int ProtocolParserBase::analyseChecksum(ProtocolBase& record, int start)
{
    long long stored = -1;
    const int end = analyseLongLongData(stored, m_errorInfo, protocolString(), m_parsePosition,
                                        false, 16);
    if (end < 0)
        return -1;
    record.setChecksum(stored);
    const unsigned int crc = crcUpToParsePosition(start);
    // The whole 32-bit value must match; the message gives the stored value in decimal.
    if (stored == static_cast<long long>(crc))
        return end;
    raise(m_errorInfo, Msg::ChecksumError, end, QString::number(stored), crc);
    return -1;
}

unsigned int ProtocolParserBase::crcUpToParsePosition(int start) const
{
    const QString text = protocolString();
    QByteArray covered;
    // Covers text[start] through the ':' at the parse position, UTF-8 encoded; start 0 and
    // position 8 in 11:1:P:L:ab: cover 11:1:P:L:. Out-of-range bounds give the CRC of no bytes
    // rather than a failure.
    if (start >= 0 && start <= m_parsePosition && m_parsePosition < text.size())
        covered = text.mid(start, m_parsePosition - start + 1).toUtf8();
    return KtCrc().Crc32(covered.constData(), covered.size(), 0xFFFFFFFFu, true);
}

int ProtocolParserBase::parseValue(QString& value, KT7ErrorInfo* error, const QString& text,
                                   int position, QChar separator, bool emptyAllowed) const
{
    // QString::indexOf counts a negative start from the end: never hand it one.
    const int start = position + 1;
    // Example: in ab::c with position 2, start is 3 and found is 3, so the value is null and, when
    // empty is allowed, 3 is returned; with position 3, start 4 finds no ':', so -1 comes back and
    // value keeps its old text.
    const int found = (start >= 0 && start <= text.size()) ? text.indexOf(separator, start) : -1;
    if (found > start)
        value = text.mid(start, found - start);
    else if (found == start)
        value = QString();

    // A null error turns off the empty check, so the caller gets the position even for an empty
    // field.
    if (emptyAllowed || !value.isEmpty() || !error)
        return found;
    raise(error, Msg::DataEmpty, start);
    return -1;
}

bool ProtocolParserBase::convertToInt(int& value, KT7ErrorInfo* error, const QString& field,
                                      int position, int base) const
{
    bool ok = false;
    // value takes whatever toInt returns, which is 0 on failure, so callers see 0 beside the
    // false.
    value = field.toInt(&ok, base);
    if (!ok)
        raise(error, Msg::NoInteger, field, position);
    return ok;
}

bool ProtocolParserBase::convertToLongLong(long long& value, KT7ErrorInfo* error,
                                           const QString& field, int position, int base) const
{
    bool ok = false;
    value = field.toLongLong(&ok, base);
    if (!ok)
        raise(error, Msg::NoLongLong, field, position);
    return ok;
}

bool ProtocolParserBase::convertToDouble(double& value, KT7ErrorInfo* error, const QString& field,
                                         int position) const
{
    bool ok = false;
    value = field.toDouble(&ok);
    if (!ok)
        raise(error, Msg::NoDouble, field, position);
    return ok;
}

template<typename T, typename Convert>
int ProtocolParserBase::analyseData(T& value, KT7ErrorInfo* error, const QString& text,
                                    int position, bool emptyAllowed, Convert convert) const
{
    QString field;
    const int end = parseValue(field, error, text, position, ParseConstants::Separator, emptyAllowed);
    if (end < 0)
        return -1;
    // An empty field that is allowed leaves value untouched and still returns the closing
    // position.
    if (field.isEmpty() && emptyAllowed)
        return end;
    // The position of the ':' in front of the field, not its first character.
    return convert(value, field, position) ? end : -1;
}

int ProtocolParserBase::analyseIntData(int& value, KT7ErrorInfo* error, const QString& text,
                                       int position, bool emptyAllowed, int base) const
{
    return analyseData(value, error, text, position, emptyAllowed,
                       [&](int& v, const QString& f, int p) { return convertToInt(v, error, f, p, base); });
}

int ProtocolParserBase::analyseLongLongData(long long& value, KT7ErrorInfo* error,
                                            const QString& text, int position, bool emptyAllowed,
                                            int base) const
{
    return analyseData(value, error, text, position, emptyAllowed,
                       [&](long long& v, const QString& f, int p) {
                           return convertToLongLong(v, error, f, p, base);
                       });
}

int ProtocolParserBase::analyseDoubleData(double& value, KT7ErrorInfo* error, const QString& text,
                                          int position, bool emptyAllowed) const
{
    return analyseData(value, error, text, position, emptyAllowed,
                       [&](double& v, const QString& f, int p) { return convertToDouble(v, error, f, p); });
}

int ProtocolParserBase::skipWhiteSpaceBeforeNextPrototocol(const QString& text, int position) const
{
    // Position 0 or below gives -1; no digit at or after position gives -2. Example: from position
    // 5 with the first digit at index 7, the result 6 is the position in front of the next
    // protocol, in the form setProtocolString takes.
    if (position < 1)
        return -1;
    int next = -2;
    for (int i = position; i < text.size(); ++i) {
        if (text.at(i).isDigit()) {
            next = i - 1;
            break;
        }
    }
    qDebug() << "Next protocol in front of" << next << "after" << position;
    return next;
}

int ProtocolParserBase::readText(QString& value, bool emptyAllowed)
{
    const int end = parseValue(value, m_errorInfo, protocolString(), m_parsePosition,
                               ParseConstants::Separator, emptyAllowed);
    // On failure the parse position keeps pointing at the ':' in front of the field that failed.
    if (end >= 0)
        m_parsePosition = end;
    return end;
}

int ProtocolParserBase::readInt(int& value)
{
    const int end = analyseIntData(value, m_errorInfo, protocolString(), m_parsePosition, false, 10);
    if (end >= 0)
        m_parsePosition = end;
    return end;
}

int ProtocolParserBase::readFlag(bool& value)
{
    int number = 0;
    const int end = readInt(number);
    // Only 1 is true; 0, 2 or a failed read all give false, so the return value must be checked.
    value = number == 1;
    return end;
}

int ProtocolParserBase::readDouble(double& value)
{
    const int end = analyseDoubleData(value, m_errorInfo, protocolString(), m_parsePosition, false);
    if (end >= 0)
        m_parsePosition = end;
    return end;
}
