#include "network/jsonmemberscanner.h"

#include <QString>

#include <cstring>
#include <utility>

namespace KT7Connectivity {

namespace {

// Text is handed on in pieces of about this size.
const int kTextPiece = 64 * 1024;
// No number or word of JSON is longer.
const int kMaxWordBytes = 64;
// Stands in for an unpaired surrogate.
const uint kReplacement = 0xFFFD;

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isWordCharacter(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '+' || c == '-'
           || c == '.';
}

bool isPlain(char c)
{
    // Bytes of 0x80 and above are plain, so UTF-8 text is copied as it stands.
    return c != '"' && c != '\\' && uchar(c) >= 0x20;
}

} // namespace

JsonMemberScanner::JsonMemberScanner(Handler* handler)
    : m_handler(handler)
{
}

void JsonMemberScanner::read(const char* data, qint64 size)
{
    // Once Broken, the rest of the input is ignored.
    for (qint64 i = 0; i < size && m_state != State::Broken; ++i) {
        const char c = data[i];
        switch (m_state) {
        case State::BeforeObject:
            if (c == '{')
                m_state = State::BeforeKey;
            else if (!isSpace(c))
                m_state = State::Broken;
            break;
        case State::BeforeKey:
            if (c == '"') {
                m_key.clear();
                m_state = State::Key;
            } else if (c == '}' && m_firstMember) {
                m_state = State::Done;
            } else if (!isSpace(c)) {
                m_state = State::Broken;
            }
            break;
        case State::Key:
            // stringCharacter returns false at the closing quote, or on an error that has already
            // set Broken.
            if (!stringCharacter(c, &m_key) && m_state != State::Broken)
                m_state = State::AfterKey;
            // A long key keeps only its first kMaxKeyBytes bytes.
            m_key.truncate(kMaxKeyBytes);
            break;
        case State::AfterKey:
            if (c == ':') {
                m_state = State::BeforeValue;
                // Reported before the value is read, so the handler knows which member its text or
                // scalar belongs to.
                m_handler->member(m_key);
            } else if (!isSpace(c)) {
                m_state = State::Broken;
            }
            break;
        case State::BeforeValue:
            if (c == '"') {
                m_state = State::Text;
            } else if (c == '{' || c == '[') {
                m_depth = 1;
                m_nestedString = false;
                m_state = State::Nested;
            } else if (c == '-' || (c >= '0' && c <= '9') || c == 't' || c == 'f' || c == 'n') {
                m_word = QByteArray(1, c);
                m_state = State::Word;
            } else if (!isSpace(c)) {
                m_state = State::Broken;
            }
            break;
        case State::Text: {
            // Plain runs in one go: a package's text is long.
            qint64 run = i;
            while (run < size && isPlain(data[run]) && !m_escape && m_hexDigits < 0 && m_highSurrogate == 0)
                ++run;
            if (run > i) {
                m_piece.append(data + i, int(run - i));
                // One less, since the for loop adds one.
                i = run - 1;
            } else if (!stringCharacter(c, &m_piece) && m_state != State::Broken) {
                flushText();
                m_state = State::AfterValue;
            }
            // Keeps each handed-on piece near 64 KiB however long the text is.
            if (m_piece.size() >= kTextPiece)
                flushText();
            break;
        }
        case State::Nested:
            // Strings are tracked so that brackets inside them do not change the depth.
            if (m_nestedString) {
                if (m_escape)
                    m_escape = false;
                else if (c == '\\')
                    m_escape = true;
                else if (c == '"')
                    m_nestedString = false;
            } else if (c == '"') {
                m_nestedString = true;
            } else if (c == '{' || c == '[') {
                ++m_depth;
            } else if ((c == '}' || c == ']') && --m_depth == 0) {
                m_state = State::AfterValue;
            }
            break;
        case State::Word:
            if (isWordCharacter(c)) {
                m_word.append(c);
                if (m_word.size() > kMaxWordBytes)
                    m_state = State::Broken;
                break;
            }
            // A word ends at the first byte that cannot be part of it; a word cut off by the end
            // of a call goes on in the next.
            endWord();
            // The character after the word belongs to what follows it.
            if (m_state != State::Broken)
                --i;
            break;
        case State::AfterValue:
            if (c == ',') {
                m_firstMember = false;
                m_state = State::BeforeKey;
            } else if (c == '}') {
                m_state = State::Done;
            } else if (!isSpace(c)) {
                m_state = State::Broken;
            }
            break;
        case State::Done:
            if (!isSpace(c))
                m_state = State::Broken;
            break;
        case State::Broken:
            break;
        }
    }
    // Text is handed on at the end of each call, so piece borders also follow the calls.
    if (m_state == State::Text)
        flushText();
}

// Returns true while the byte belongs to the string and false at the closing quote or on an error.
bool JsonMemberScanner::stringCharacter(char c, QByteArray* out)
{
    if (m_hexDigits >= 0) {
        bool hex = false;
        const int digit = QByteArray(1, c).toInt(&hex, 16);
        if (!hex || c == '+' || c == '-' || isSpace(c)) {
            m_state = State::Broken;
            return false;
        }
        m_hexValue = m_hexValue * 16 + uint(digit);
        if (++m_hexDigits == 4) {
            m_hexDigits = -1;
            appendCodePoint(m_hexValue, out);
        }
        return true;
    }
    if (m_escape) {
        m_escape = false;
        if (c == 'u') {
            m_hexDigits = 0;
            m_hexValue = 0;
            return true;
        }
        // Any other escape leaves a waiting high surrogate unpaired.
        settleSurrogate(out);
        static const char escaped[] = "\"\\/bfnrt";
        static const char meant[] = "\"\\/\b\f\n\r\t";
        // Without the zero test strchr would match the array's terminator.
        const char* const at = c == 0 ? nullptr : strchr(escaped, c);
        if (!at) {
            m_state = State::Broken;
            return false;
        }
        // Example: 'n' finds index 5 and appends a newline.
        out->append(meant[at - escaped]);
        return true;
    }
    if (c == '\\') {
        m_escape = true;
        return true;
    }
    settleSurrogate(out);
    if (c == '"')
        return false;
    if (uchar(c) < 0x20) {
        m_state = State::Broken;
        return false;
    }
    out->append(c);
    return true;
}

void JsonMemberScanner::appendCodePoint(uint code, QByteArray* out)
{
    const bool high = code >= 0xD800 && code <= 0xDBFF;
    const bool low = code >= 0xDC00 && code <= 0xDFFF;
    uint point = code;
    if (low && m_highSurrogate != 0)
        point = 0x10000 + ((m_highSurrogate - 0xD800) << 10) + (code - 0xDC00);
    else if (low)
        point = kReplacement;
    else
        settleSurrogate(out);
    m_highSurrogate = 0;
    if (high) {
        m_highSurrogate = code;
        return;
    }
    out->append(QString::fromUcs4(&point, 1).toUtf8());
}

void JsonMemberScanner::settleSurrogate(QByteArray* out)
{
    // A high surrogate without its pair.
    if (std::exchange(m_highSurrogate, 0u) != 0)
        out->append(QString(QChar(kReplacement)).toUtf8());
}

void JsonMemberScanner::endWord()
{
    const QByteArray word = std::exchange(m_word, QByteArray());
    m_state = State::AfterValue;
    if (word == "true") {
        m_handler->scalar(QJsonValue(true));
    } else if (word == "false") {
        m_handler->scalar(QJsonValue(false));
    } else if (word == "null") {
        m_handler->scalar(QJsonValue(QJsonValue::Null));
    } else {
        bool number = false;
        const double value = word.toDouble(&number);
        if (number && word.at(0) != 'n' && word.at(0) != 't' && word.at(0) != 'f')
            m_handler->scalar(QJsonValue(value));
        else
            m_state = State::Broken;
    }
}

void JsonMemberScanner::flushText()
{
    // The piece is moved out, so the next text starts empty.
    if (!m_piece.isEmpty())
        m_handler->text(std::exchange(m_piece, QByteArray()));
}

} // namespace KT7Connectivity
