/*
 * Routes code texts to parsers and collects what they read. init() must run first: without the
 * message table, analyse and analyseCombined return false. analyse offers the text's header to
 * each parser in list order and lets the first that accepts it read the whole text. A method that
 * announces more is followed by its additional-data block. analyseCombined reads up to three card
 * codes one by one, or joins them into one compressed text, and the getters return the first
 * complete record with the wanted protocol number.
 */
#include "datahandling/protocol/protocolhandling.h"

#include <algorithm>
#include <cstring>

#include <QDebug>

#include "common/kt7errorinfo.h"
#include "datahandling/protocol/datahelper.h"
#include "datahandling/protocol/protocolparser11.h"
#include "datahandling/protocol/protocolparser11a.h"
#include "datahandling/protocol/protocolparseripm.h"
#include "datahandling/protocol/protocolparsermethod.h"
#include "datahandling/protocol/protocolparsermethodadditionaldata.h"

using Msg = DataHandlingErrorMessageTable;

// The error record is created with number 0 and an empty text. Every analysis then overwrites it
// through the message table.
ProtocolHandling::ProtocolHandling()
    : m_errorInfo(std::make_unique<KT7ErrorInfo>(QString::fromLatin1(DataHandling::ModuleId()), 0,
                                                 QString()))
{
}

ProtocolHandling::~ProtocolHandling()
{
    // The parsers are owned as raw pointers. They are deleted in this body, before the error
    // record and message table they point to.
    for (const auto& entry : qAsConst(m_parsers))
        delete entry.second;
}

void ProtocolHandling::init(const QString& name)
{
    qDebug() << "ProtocolHandling::init" << name;
    // A second call only logs, so the parsers are made only once.
    if (m_msgTable)
        return;
    m_msgTable = std::make_unique<DataHandlingErrorMessageTable>();
    KT7ErrorInfo* error = m_errorInfo.get();
    Msg* table = m_msgTable.get();
    // The list order is the order in which analyse offers a text. An earlier parser wins when two
    // accept the same header.
    m_parsers.append(qMakePair(Parser11, static_cast<ProtocolParserBase*>(new ProtocolParser11(error, table))));
    m_parsers.append(qMakePair(Parser11a, static_cast<ProtocolParserBase*>(new ProtocolParser11a(error, table))));
    m_parsers.append(qMakePair(ParserMethod, static_cast<ProtocolParserBase*>(new ProtocolParserMethod(error, table))));
    m_parsers.append(qMakePair(ParserMethodAdditionalData, static_cast<ProtocolParserBase*>(
                                   new ProtocolParserMethodAdditionalData(error, table))));
    m_parsers.append(qMakePair(ParserIpm, static_cast<ProtocolParserBase*>(new ProtocolParserIpm(error, table))));
    for (const auto& entry : qAsConst(m_parsers))
        entry.second->init();
}

bool ProtocolHandling::analyse(const QString& text, bool compressed)
{
    if (!m_msgTable)
        return false;
    // Clears the previous message so markSilentFailure can tell whether this attempt left one.
    m_msgTable->error(m_errorInfo.get(), Msg::EverythingOk);
    if (text.isEmpty()) {
        m_msgTable->error(m_errorInfo.get(), Msg::ProtocolUnknown, text);
        return false;
    }

    QString working = text;
    if (compressed) {
        // Only compressed input resets the parsers here. With a plain text, analyseCombined can
        // read several codes after a single reset.
        resetParsers();
        uncompress(text, working);
    }
    for (const auto& entry : qAsConst(m_parsers)) {
        // A fresh header for each parser, so one parser's header reading does not carry over to
        // the next.
        ProtocolBase header;
        header.setText(working);
        entry.second->parseProtocolInfo(header, -1, m_errorInfo.get());
        if (entry.second->isResponsible(header))
            return analyseWith(entry.second, entry.first, working);
    }
    // No parser accepted the header. The message quotes the text as given, not the unpacked one.
    m_msgTable->error(m_errorInfo.get(), Msg::ProtocolUnknown, text);
    return false;
}

bool ProtocolHandling::analyseWith(ProtocolParserBase* parser, ParserType type, const QString& text)
{
    parser->setProtocolString(text, -1);
    const int end = parser->analyse();
    bool read = false;
    // Only a method parser that stops in StateCompleteMore goes on to the additional data after
    // it. Any other parser counts as read with a positive end or StateComplete.
    if (type == ParserMethod && parser->parseState() == ProtocolParserBase::StateCompleteMore)
        read = analyseFollowingAdditionalData(text, end);
    else
        read = end > 0 || parser->parseState() == ProtocolParserBase::StateComplete;
    if (!read)
        markSilentFailure(parser->parsePosition() + 1);
    return read;
}

bool ProtocolHandling::analyseFollowingAdditionalData(const QString& text, int methodEnd)
{
    auto* methodParser = static_cast<ProtocolParserMethod*>(parser(ParserMethod));
    ProtocolParserBase* additional = parser(ParserMethodAdditionalData);
    // Reset first so this parser reads the block after the method afresh.
    additional->reset();

    const int start = methodParser->skipWhiteSpaceBeforeNextPrototocol(text, methodEnd);
    // A negative start means no further protocol was found after the method, which fails at the
    // method's end.
    if (start < 0) {
        markSilentFailure(methodEnd + 1);
        return false;
    }
    ProtocolBase header;
    header.setText(text);
    additional->parseProtocolInfo(header, start, m_errorInfo.get());
    if (!additional->isResponsible(header)) {
        markSilentFailure(start + 1);
        return false;
    }
    additional->setProtocolString(text, start);
    if (additional->analyse() <= 0) {
        markSilentFailure(additional->parsePosition() + 1);
        return false;
    }
    // Attached only after the block following the method was accepted and parsed to a positive
    // end.
    methodParser->setAdditionalData(additional->methodAddData());
    return true;
}

void ProtocolHandling::markSilentFailure(int position)
{
    // Keeps the more specific message a parser may already have set. Only an untouched
    // EverythingOk becomes ParseError.
    if (m_errorInfo->number() == Msg::EverythingOk)
        m_msgTable->error(m_errorInfo.get(), Msg::ParseError, position);
}

bool ProtocolHandling::analyseCombined(const std::vector<QString>& codes)
{
    if (!m_msgTable)
        return false;
    resetParsers();
    // One to three codes are first tried as separate texts. For example, if the second of two
    // codes is unknown to every parser, the records are dropped and both codes are joined. No
    // codes, or more than three, go straight to joining.
    if (!codes.empty() && codes.size() <= 3) {
        bool unknownCode = false;
        for (const QString& code : codes) {
            QString text;
            // Each code is unpacked here, so analyse gets compressed false and keeps the records
            // gathered from earlier codes.
            uncompress(code, text);
            if (analyse(text, false))
                continue;
            // A code that no parser knows may be a piece of a joined card.
            if (m_errorInfo->number() != Msg::ProtocolUnknown)
                return false;
            unknownCode = true;
            break;
        }
        if (!unknownCode)
            return finishCard();
        // Drops what the separate reads gathered before the joined text is read.
        resetParsers();
    }

    QStringList texts;
    if (!combineBarcode(texts, codes))
        return false;
    // Each line of the joined text is read as its own protocol. The first failing line fails the
    // card.
    for (const QString& text : qAsConst(texts)) {
        if (!analyse(text, false))
            return false;
    }
    return finishCard();
}

bool ProtocolHandling::finishCard()
{
    Method* cardMethod = method();
    if (!cardMethod) {
        // Every code was read, but none of them was a method.
        m_msgTable->error(m_errorInfo.get(), Msg::ParseError, 0);
        return false;
    }
    // Attaches a complete number-16 record read from its own code or line, as well as the block
    // that follows a method in the same text.
    if (MethodAdditionalData* additional = protocol16())
        static_cast<ProtocolParserMethod*>(parser(ParserMethod))->setAdditionalData(additional);
    return true;
}

bool ProtocolHandling::combineBarcode(QStringList& texts, const std::vector<QString>& codes) const
{
    if (codes.empty())
        return false;
    // The pieces of one compressed text, longest first; pieces of equal
    // length keep the order they were read in.
    std::vector<QString> pieces;
    // Empty codes are dropped. For example, codes of lengths 40, 60 and 40 are joined as the 60
    // piece, then the first 40, then the second.
    std::copy_if(codes.cbegin(), codes.cend(), std::back_inserter(pieces),
                 [](const QString& code) { return !code.isEmpty(); });
    std::stable_sort(pieces.begin(), pieces.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
    QString joined;
    for (const QString& piece : pieces)
        joined += piece;

    QString unpacked;
    uncompress(joined, unpacked);
    // Trimming removes a trailing newline, so it adds no empty last line. Blank lines inside stay
    // and later fail analyse as unknown.
    texts = unpacked.trimmed().split(QLatin1Char('\n'), Qt::KeepEmptyParts);
    return !texts.isEmpty();
}

void ProtocolHandling::uncompress(const QString& text, QString& out) const
{
    // A block of four bytes or less cannot hold the length prefix.
    const QByteArray block = QByteArray::fromBase64(text.toUtf8());
    // The first four bytes are the big-endian length of the unpacked text, and the zlib stream
    // follows them.
    if (block.size() > 4) {
        quint32 prefix = 0;
        std::memcpy(&prefix, block.constData(), sizeof(prefix));
        // A prefix above MaxUncompressedSize refuses the block, and the text is then used as it
        // is.
        if (DataHelper::convertbe32toh(prefix) <= quint32(MaxUncompressedSize)) {
            // Capped whatever the prefix says: a small prefix cannot unlock a bomb.
            const QByteArray unpacked = DataHelper::inflateCapped(block.mid(4), MaxUncompressedSize);
            if (!unpacked.isEmpty()) {
                // The text ends at the first zero byte, if the unpacked bytes hold one.
                const int zero = unpacked.indexOf('\0');
                out = QString::fromUtf8(zero >= 0 ? unpacked.left(zero) : unpacked);
                return;
            }
        }
    }
    // Anything that does not unpack is passed through unchanged, so plain codes can share this
    // path.
    out = text;
}

ProtocolParserBase* ProtocolHandling::parser(ParserType type) const
{
    // A linear search that returns null before init() or for a type not in the list.
    for (const auto& entry : m_parsers) {
        if (entry.first == type)
            return entry.second;
    }
    return nullptr;
}

void ProtocolHandling::resetParsers()
{
    for (const auto& entry : qAsConst(m_parsers))
        entry.second->reset();
}

namespace {

// Goes through the parsers in list order and returns the first record that is non-null, has the
// matching protocol number and comes from a parse in StateComplete. StateCompleteMore does not
// count.
template<typename Record, typename Getter>
Record* firstComplete(const QList<QPair<ProtocolHandling::ParserType, ProtocolParserBase*>>& parsers,
                      int number, Getter get)
{
    for (const auto& entry : parsers) {
        Record* record = get(entry.second);
        if (record && entry.second->number() == number
            && entry.second->parseState() == ProtocolParserBase::StateComplete)
            return record;
    }
    return nullptr;
}

} // namespace

Protocol11* ProtocolHandling::protocol11() const
{
    return firstComplete<Protocol11>(m_parsers, 11, [](ProtocolParserBase* p) { return p->protocol11(); });
}

Method* ProtocolHandling::method() const
{
    return firstComplete<Method>(m_parsers, 12, [](ProtocolParserBase* p) { return p->methodData(); });
}

QList<ProtocolIpm>* ProtocolHandling::protocolIpm() const
{
    return firstComplete<QList<ProtocolIpm>>(m_parsers, 13,
                                             [](ProtocolParserBase* p) { return p->protocolIpm(); });
}

MethodAdditionalData* ProtocolHandling::protocol16() const
{
    return firstComplete<MethodAdditionalData>(m_parsers, 16,
                                               [](ProtocolParserBase* p) { return p->methodAddData(); });
}

KT7ErrorInfo* ProtocolHandling::lastError() const
{
    // Holds the message of the latest analysis. It is owned here and overwritten by the next one.
    return m_errorInfo.get();
}
