#ifndef DATAHANDLING_PROTOCOLHANDLING_H
#define DATAHANDLING_PROTOCOLHANDLING_H

#include <memory>
#include <vector>

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include "datahandling/model/datahandlingerrormessagetable.h"

class KT7ErrorInfo;
class Method;
class MethodAdditionalData;
class Protocol11;
class ProtocolIpm;
class ProtocolParserBase;

// The entry point for the code texts of cassettes and method cards: hands a
// text to the first parser that accepts its header, unpacks compressed
// texts, joins the codes of a card and hands out what the parsers read.
// Used by one thread; the records stay valid until the next analysis.
class ProtocolHandling
{
public:
    enum ParserType {
        Parser11 = 0,
        Parser11a = 1,
        ParserMethod = 2,
        ParserMethodAdditionalData = 3,
        ParserIpm = 4
    };

    // A block that unpacks to more is refused.
    static constexpr int MaxUncompressedSize = 49999;

    ProtocolHandling();
    ProtocolHandling(const ProtocolHandling&) = delete;
    ProtocolHandling& operator=(const ProtocolHandling&) = delete;
    ~ProtocolHandling();

    // Makes the message table and the five parsers; call once.
    void init(const QString& name);
    // Reads one text; a compressed one is unpacked first and starts afresh.
    bool analyse(const QString& text, bool compressed);
    // Reads all codes of one method card; true only when every code was
    // read and the card gave a method.
    bool analyseCombined(const std::vector<QString>& codes);
    // Joins the codes longest first, unpacks and splits the result in lines.
    bool combineBarcode(QStringList& texts, const std::vector<QString>& codes) const;
    // The unpacked text, or the text itself when it does not unpack.
    void uncompress(const QString& text, QString& out) const;

    ProtocolParserBase* parser(ParserType type) const;
    Protocol11* protocol11() const;
    Method* method() const;
    QList<ProtocolIpm>* protocolIpm() const;
    MethodAdditionalData* protocol16() const;
    KT7ErrorInfo* lastError() const;

private:
    void resetParsers();
    bool analyseWith(ProtocolParserBase* parser, ParserType type, const QString& text);
    bool analyseFollowingAdditionalData(const QString& text, int methodEnd);
    // A refusal that left no message of its own gets message 2.
    void markSilentFailure(int position);
    // A card counts only when it gave a method; its additional data is attached.
    bool finishCard();

    QList<QPair<ParserType, ProtocolParserBase*>> m_parsers;
    std::unique_ptr<KT7ErrorInfo> m_errorInfo;
    std::unique_ptr<DataHandlingErrorMessageTable> m_msgTable;
};

#endif // DATAHANDLING_PROTOCOLHANDLING_H
