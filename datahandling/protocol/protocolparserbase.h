#ifndef DATAHANDLING_PROTOCOLPARSERBASE_H
#define DATAHANDLING_PROTOCOLPARSERBASE_H

#include <QChar>
#include <QList>
#include <QString>

#include "datahandling/model/datahandlingerrormessagetable.h"
#include "datahandling/model/methodinfo.h"
#include "datahandling/model/protocolbase.h"

class KT7ErrorInfo;
class Method;
class MethodAdditionalData;
class Protocol11;
class ProtocolIpm;

// Base of the code-text parsers: the field scanner, the number readers that
// report the position of a bad field, the header, method-header and
// checksum readers, and the parse state the dispatcher reads.
//
// A position is an index into the code text. Every reader is handed the
// position of the ':' in front of its field (-1 in front of the text) and
// returns the position of the ':' that closes it, or -1 on failure.
class ProtocolParserBase
{
public:
    enum ParseState {
        StateReset = 0,
        StateHeaderRead = 1,
        StateComplete = 2,
        // Complete, and a further protocol follows in the same text.
        StateCompleteMore = 3
    };

    ProtocolParserBase(int number, int version, KT7ErrorInfo* errorInfo,
                       DataHandlingErrorMessageTable* msgTable);
    ProtocolParserBase(const ProtocolParserBase&) = delete;
    ProtocolParserBase& operator=(const ProtocolParserBase&) = delete;
    virtual ~ProtocolParserBase();

    virtual void init() = 0;
    // Takes a text whose protocol starts after position; returns the header's end.
    virtual int setProtocolString(const QString& text, int position);
    virtual bool isResponsible(const ProtocolBase& header) const;
    virtual int number() const;
    virtual int version() const;
    // Reads the protocol after its header; the closing position or -1.
    virtual int analyse() = 0;
    virtual void reset();
    virtual Protocol11* protocol11() const;
    virtual Method* methodData();
    virtual const Method* methodData() const;
    virtual MethodAdditionalData* methodAddData() const;
    virtual QList<ProtocolIpm>* protocolIpm() const;
    // number:version:storage location
    virtual int parseProtocolInfo(ProtocolBase& header, int position, KT7ErrorInfo* error) const;
    // number:version
    virtual int parseProtocolNotation(ProtocolBase& header, int position, KT7ErrorInfo* error) const;
    // dropped field:expiry:name:product:lot from the parse position
    virtual int parseMethodInfo(MethodInfo& info);
    // The CRC-32 field after the parse position over the text from start.
    virtual int analyseChecksum(ProtocolBase& record, int start);

    ParseState parseState() const { return m_parseState; }
    void setParseSate(ParseState state) { m_parseState = state; }
    int parsePosition() const { return m_parsePosition; }
    void setParsePosition(int position) { m_parsePosition = position; }
    int startPosition() const { return m_startPosition; }
    void setStartPosition(int position) { m_startPosition = position; }
    ProtocolBase& protocolInfoData() { return m_protocolInfo; }
    const ProtocolBase& protocolInfoData() const { return m_protocolInfo; }
    QString protocolString() const { return m_protocolInfo.text(); }
    ErrorMessageTableBase* errorMsgs() const { return m_msgTable; }
    KT7ErrorInfo* lastError() const { return m_errorInfo; }

    // Reads the field after position up to the separator. An empty field
    // gives a null string; without a closing separator `value` keeps what it
    // held. Message 11 when the field may not be empty and `value` is empty.
    int parseValue(QString& value, KT7ErrorInfo* error, const QString& text, int position,
                   QChar separator, bool emptyAllowed) const;
    bool convertToInt(int& value, KT7ErrorInfo* error, const QString& field, int position,
                      int base) const;
    bool convertToLongLong(long long& value, KT7ErrorInfo* error, const QString& field,
                           int position, int base) const;
    bool convertToDouble(double& value, KT7ErrorInfo* error, const QString& field,
                         int position) const;
    int analyseIntData(int& value, KT7ErrorInfo* error, const QString& text, int position,
                       bool emptyAllowed, int base) const;
    int analyseLongLongData(long long& value, KT7ErrorInfo* error, const QString& text,
                            int position, bool emptyAllowed, int base) const;
    int analyseDoubleData(double& value, KT7ErrorInfo* error, const QString& text, int position,
                          bool emptyAllowed) const;
    // The position in front of the next digit at or after position.
    int skipWhiteSpaceBeforeNextPrototocol(const QString& text, int position) const;

protected:
    template<typename... Args>
    void raise(KT7ErrorInfo* error, DataHandlingErrorMessageTable::MsgNo number, Args... args) const
    {
        m_msgTable->error(error, number, args...);
    }
    // The parser's own shorthands, reading from the parse position.
    int readText(QString& value, bool emptyAllowed);
    int readInt(int& value);
    int readFlag(bool& value);
    int readDouble(double& value);
    // CRC-32 of the text from start through the parse position.
    unsigned int crcUpToParsePosition(int start) const;

private:
    int parseHeader(ProtocolBase& header, int position, KT7ErrorInfo* error,
                    bool withStorageLocation) const;
    template<typename T, typename Convert>
    int analyseData(T& value, KT7ErrorInfo* error, const QString& text, int position,
                    bool emptyAllowed, Convert convert) const;

    int m_number;
    int m_version;
    int m_parsePosition = -1;
    int m_startPosition = -1;
    KT7ErrorInfo* m_errorInfo;
    DataHandlingErrorMessageTable* m_msgTable;
    ProtocolBase m_protocolInfo;
    ParseState m_parseState = StateReset;
};

#endif // DATAHANDLING_PROTOCOLPARSERBASE_H
