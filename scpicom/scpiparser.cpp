/*
 * Parses one SCPI command line in stages. First it isolates the command up to the first ';'
 * outside quotes and checks its quotes and parentheses. It then cuts the header at the first blank
 * into colon-separated keyword nodes, and splits the rest into comma-separated parameter pieces.
 * Every pattern in the command table is tried in order, and the first whose header matches and
 * whose parameters fit its slot types wins. Spans point into the caller's line without copying, so
 * they live only during parse.
 */
#include "scpicom/scpiparser.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include <QVarLengthArray>

#include "scpicom/scpidecimal.h"
#include "scpicom/scpiparsecode.h"

using namespace ScpiTable;

namespace {

// A borrowed view of bytes with no terminator; size may be 0.
struct Span {
    const char* data = nullptr;
    int size = 0;

    char at(int i) const { return data[i]; }
};

// One header node split in two, e.g. "SCAN2" becomes letters "SCAN" and digits "2".
struct HeaderNode {
    Span letters;
    Span digits;
};

// valid is set only when the whole header text was consumed by well-formed nodes.
struct Header {
    QVarLengthArray<HeaderNode, 8> nodes;
    bool query = false;
    bool valid = false;
};

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

char upper(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

bool isQuote(char c)
{
    return c == '"' || c == '\'';
}

Span trimmed(const char* begin, const char* end)
{
    while (begin < end && isBlank(*begin))
        ++begin;
    while (end > begin && isBlank(end[-1]))
        --end;
    return {begin, int(end - begin)};
}

// End of the quoted string that opens at text[0]: the index of its closing
// quote, or -1 when it is not closed. A doubled quote stands inside it.
int closingQuote(const char* text, int size)
{
    // Only the opening character counts as a quote, so a '"' inside '...' is plain text. For
    // 'it''s' the pair at indices 3 and 4 is skipped and 6 is returned.
    const char quote = text[0];
    for (int i = 1; i < size; ++i) {
        if (text[i] != quote)
            continue;
        if (i + 1 < size && text[i + 1] == quote) {
            ++i;
            continue;
        }
        return i;
    }
    return -1;
}

// The first command of the line: from the first character that is neither
// ';' nor blank up to the first ';' outside quotes. Sets openQuote when a
// quote runs to the end of the line.
Span firstCommand(const char* text, int size, bool& openQuote)
{
    // Leading separators and blanks are skipped, so ";; MEAS" starts at 'M'; an all-blank line
    // gives size 0.
    int begin = 0;
    while (begin < size && (text[begin] == ';' || isBlank(text[begin])))
        ++begin;
    openQuote = false;
    int i = begin;
    while (i < size && text[i] != ';') {
        if (isQuote(text[i])) {
            const int close = closingQuote(text + i, size - i);
            if (close < 0) {
                openQuote = true;
                return {text + begin, size - begin};
            }
            // This lands on the closing quote, and the ++i below steps past it.
            i += close;
        }
        ++i;
    }
    return {text + begin, i - begin};
}

bool parenthesesPair(Span section)
{
    int depth = 0;
    for (int i = 0; i < section.size; ++i) {
        const char c = section.at(i);
        if (isQuote(c)) {
            const int close = closingQuote(section.data + i, section.size - i);
            // Only a quote opened in the header can stay open here; the rest of the section is
            // then quoted text, and its parentheses are not counted.
            if (close < 0)
                return true;
            i += close;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            // A ')' before its '(' fails at once, so "a)(b" fails although the counts balance.
            if (--depth < 0)
                return false;
        }
    }
    return depth == 0;
}

Header readHeader(Span text)
{
    Header header;
    int i = 0;
    // One leading ':' is allowed; with "::A" the second ':' gives a node with no letters.
    if (i < text.size && text.at(i) == ':')
        ++i;
    while (true) {
        HeaderNode node;
        const int letters = i;
        while (i < text.size && isLetter(text.at(i)))
            ++i;
        node.letters = {text.data + letters, i - letters};
        const int digits = i;
        while (i < text.size && isDigit(text.at(i)))
            ++i;
        node.digits = {text.data + digits, i - digits};
        // An empty header, "A::B", a node that starts with a digit or a trailing ':' all leave
        // valid false.
        if (node.letters.size == 0)
            return header;
        header.nodes.append(node);
        if (i == text.size) {
            header.valid = true;
            return header;
        }
        if (text.at(i) == '?') {
            header.query = true;
            // '?' may only end the header: "A?" is a valid query, "A?:B" is invalid.
            header.valid = i + 1 == text.size;
            return header;
        }
        if (text.at(i) != ':')
            return header;
        ++i;
    }
}

// Long form: the whole keyword; short form: its capitals and digits.
bool nodeMatches(const char* pattern, int patternSize, Span letters)
{
    // The long form compares the whole keyword without case. In the short form, only the pattern's
    // capitals and digits must match in order. For "MEASure", both "measure" and "MEAS" match, but
    // "MEASU" fails both.
    if (letters.size == patternSize) {
        bool same = true;
        for (int i = 0; i < patternSize && same; ++i)
            same = upper(letters.at(i)) == upper(pattern[i]);
        if (same)
            return true;
    }
    int used = 0;
    for (int i = 0; i < patternSize; ++i) {
        const char c = pattern[i];
        if (!(c >= 'A' && c <= 'Z') && !isDigit(c))
            continue;
        if (used == letters.size || upper(letters.at(used)) != c)
            return false;
        ++used;
    }
    return used == letters.size;
}

bool readSuffix(Span digits, unsigned& suffix)
{
    // No digits gives suffix 1, so "SCAN" and "SCAN1" select the same thing.
    if (digits.size == 0) {
        suffix = 1;
        return true;
    }
    unsigned long long value = 0;
    for (int i = 0; i < digits.size; ++i) {
        value = value * 10 + unsigned(digits.at(i) - '0');
        // Values above 0xFFFFFFFF fail, as does zero ("SCAN0"); leading zeros are accepted, so
        // "SCAN01" gives 1.
        if (value > 0xFFFFFFFFull)
            return false;
    }
    suffix = unsigned(value);
    return value != 0;
}

// Pattern nodes are separated by ':'. A '#' after a node asks for a numeric suffix, and a final
// '?' marks a query. Each '#' node overwrites suffix, so the last one read is kept.
int matchKeyword(const char* pattern, const Header& header, unsigned& suffix)
{
    int node = 0;
    bool suffixValid = true;
    const char* p = pattern;
    while (true) {
        const char* end = p;
        while (*end && *end != ':' && *end != '?' && *end != '#')
            ++end;
        const bool hasSuffix = *end == '#';
        if (node == header.nodes.size())
            return ScpiParseCode::NoMatch;
        const HeaderNode& given = header.nodes[node];
        if (!nodeMatches(p, int(end - p), given.letters))
            return ScpiParseCode::NoMatch;
        if (hasSuffix) {
            // A bad suffix does not stop the match, so BadSuffix is only returned when the rest of
            // the header matches too.
            suffixValid = readSuffix(given.digits, suffix) && suffixValid;
            ++end;
        } else if (given.digits.size > 0) {
            return ScpiParseCode::NoMatch;
        }
        ++node;
        if (*end == ':') {
            p = end + 1;
            continue;
        }
        const bool query = *end == '?';
        // The header needs exactly the pattern's number of nodes and the same query mark.
        if (node != header.nodes.size() || query != header.query)
            return ScpiParseCode::NoMatch;
        return suffixValid ? ScpiParseCode::Success : ScpiParseCode::BadSuffix;
    }
}

int readNumber(Span piece, ScpiDecimal& number)
{
    // Length 0 means no number was read. Text left after the number, as in "12abc", gives
    // TextAfterNumber.
    number = ScpiDecimal::read(piece.data, piece.size);
    if (number.length == 0)
        return ScpiParseCode::WrongKind;
    if (number.outOfRange)
        return ScpiParseCode::OutOfRange;
    if (number.length < piece.size)
        return ScpiParseCode::TextAfterNumber;
    return ScpiParseCode::Success;
}

bool sameWord(Span piece, const char* word)
{
    int i = 0;
    for (; word[i]; ++i) {
        // word must be uppercase; the piece is compared without case and must match in full
        // length.
        if (i == piece.size || upper(piece.at(i)) != word[i])
            return false;
    }
    return i == piece.size;
}

int translate(Span piece, uint32_t type, ScpiParameter& parameter)
{
    parameter = ScpiParameter();
    parameter.type = type;
    switch (type) {
    case Numeric: {
        ScpiDecimal number;
        const int code = readNumber(piece, number);
        // These are copied even when code is an error; callers look at the code only.
        parameter.real = number.real;
        parameter.value = number.value;
        parameter.whole = number.whole;
        parameter.wholeFits = number.wholeFits;
        return code;
    }
    case Boolean: {
        // "on" or "Off" in any case is accepted. Otherwise the number is rounded, so "0.4" is
        // false and "0.5" is true.
        if (sameWord(piece, "ON") || sameWord(piece, "OFF")) {
            parameter.boolean = sameWord(piece, "ON");
            return ScpiParseCode::Success;
        }
        ScpiDecimal number;
        const int code = readNumber(piece, number);
        parameter.boolean = std::round(number.value) != 0.0;
        return code;
    }
    case QuotedString: {
        // Pieces reaching here are never empty, because matchParameters translates only the
        // unbroken run up to the last given piece.
        if (!isQuote(piece.at(0)))
            return ScpiParseCode::WrongKind;
        const int close = closingQuote(piece.data, piece.size);
        if (close < 0)
            return ScpiParseCode::OpenQuote;
        // Text after the closing quote, as in "'a'b", gives WrongKind.
        if (close != piece.size - 1)
            return ScpiParseCode::WrongKind;
        // Doubled quotes are not undone: 'it''s' yields the five bytes it''s.
        parameter.text = QByteArray(piece.data + 1, close - 1);
        return ScpiParseCode::Success;
    }
    default:
        return ScpiParseCode::WrongKind;
    }
}

// Splits the parameter section at commas outside quotes and parentheses.
QVarLengthArray<Span, kParamSlots + 1> splitParameters(Span section)
{
    QVarLengthArray<Span, kParamSlots + 1> pieces;
    const Span all = trimmed(section.data, section.data + section.size);
    // An empty section gives no pieces at all, not one empty piece.
    if (all.size == 0)
        return pieces;
    int depth = 0;
    int start = 0;
    for (int i = 0; i <= all.size; ++i) {
        // "a,,b" gives three pieces with an empty middle, and "a," gives "a" plus an empty piece.
        // Commas inside "(1,2)" or inside quotes do not split.
        if (i == all.size || (all.at(i) == ',' && depth == 0)) {
            pieces.append(trimmed(all.data + start, all.data + i));
            start = i + 1;
            continue;
        }
        const char c = all.at(i);
        if (isQuote(c)) {
            const int close = closingQuote(all.data + i, all.size - i);
            // Only a quote opened inside the header can stay open here.
            i = close < 0 ? all.size - 1 : i + close;
        } else if (c == '(')
            ++depth;
        else if (c == ')')
            --depth;
    }
    return pieces;
}

int matchParameters(const ParamSpec* specs, const QVarLengthArray<Span, kParamSlots + 1>& pieces,
                    ScpiParameter* parameters)
{
    // The slot count ends at the first NoParameter entry or at kParamSlots.
    int specified = 0;
    while (specified < kParamSlots && specs[specified].type != NoParameter)
        ++specified;
    if (pieces.size() > specified)
        return ScpiParseCode::ParameterCount;

    int lastGiven = -1;
    for (int i = 0; i < pieces.size(); ++i) {
        if (pieces[i].size > 0)
            lastGiven = i;
    }
    for (int i = 0; i < specified; ++i) {
        const bool given = i < pieces.size() && pieces[i].size > 0;
        if (given)
            continue;
        // Only bit 0 of optional is tested.
        if (!(specs[i].optional & 1))
            return ScpiParseCode::ParameterCount;
        // A gap cannot be passed on: the parameters end at the first left out.
        if (i < lastGiven)
            return ScpiParseCode::WrongKind;
    }

    int result = ScpiParseCode::Success;
    // Translation stops at the first error. Slots after lastGiven keep their NoParameter default,
    // which marks them empty.
    for (int i = 0; i <= lastGiven && result == ScpiParseCode::Success; ++i)
        result = translate(pieces[i], specs[i].type, parameters[i]);
    return result;
}

} // namespace

ScpiParser::Result ScpiParser::parse(const QByteArray& line)
{
    Result result;
    // Bytes from the first NUL onward are ignored.
    const int nul = line.indexOf('\0');
    const int size = nul < 0 ? line.size() : nul;

    bool openQuote = false;
    const Span command = firstCommand(line.constData(), size, openQuote);
    if (openQuote) {
        result.code = ScpiParseCode::OpenQuote;
        return result;
    }
    if (command.size == 0) {
        result.code = ScpiParseCode::NoCommand;
        return result;
    }

    int headerEnd = 0;
    // The header ends at the first blank, so in "MEAS:DATA? 1,2" the section is " 1,2".
    while (headerEnd < command.size && !isBlank(command.at(headerEnd)))
        ++headerEnd;
    const Span section{command.data + headerEnd, command.size - headerEnd};
    if (!parenthesesPair(section)) {
        result.code = ScpiParseCode::UnpairedParenthesis;
        return result;
    }
    const Header header = readHeader({command.data, headerEnd});
    if (!header.valid) {
        result.code = ScpiParseCode::NoMatch;
        return result;
    }

    const auto pieces = splitParameters(section);
    // Starts at NoMatch (70), the highest code, so an entry that gets further lowers it. A keyword
    // match with too many pieces, for instance, leaves 50.
    result.code = ScpiParseCode::NoMatch;
    // The table ends at an entry whose keyword is empty; sSpecCommand is indexed in step with it.
    for (int index = 0; SSpecCmdKeywords[index][0] != '\0'; ++index) {
        unsigned suffix = 0;
        int code = matchKeyword(SSpecCmdKeywords[index], header, suffix);
        if (code == ScpiParseCode::Success) {
            ScpiParameter parameters[kParamSlots];
            code = matchParameters(sSpecCommand[index], pieces, parameters);
            if (code == ScpiParseCode::Success) {
                result.code = code;
                result.index = index;
                result.suffix = suffix;
                std::copy(std::begin(parameters), std::end(parameters), std::begin(result.parameters));
                return result;
            }
        }
        // Across all entries the lowest code wins; entries failing with 40 and 50 report 40.
        if (code < result.code)
            result.code = code;
    }
    return result;
}
