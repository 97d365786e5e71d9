/*
 * Builds SCPI command lines from ScpiTable's keyword and parameter specs. Each keyword is split
 * into nodes with long and short forms, then rendered in short form, lower-case long form or mixed
 * case, and given a list of sample parameter values of the kinds the table asks for. mutatedLine
 * damages such a line with random insertions, removals and bit flips, so parser tests get both
 * valid and broken input from one seeded generator.
 */
#ifndef KT7TEST_SCPILINES_H
#define KT7TEST_SCPILINES_H

#include <random>

#include <QByteArray>
#include <QList>

#include "scpicom/scpicommandtable.h"

// Command lines built from the command table, for the generated and the
// randomized tests.
namespace ScpiLines {

// One colon-separated part of a keyword.
struct Node {
    QByteArray longForm;
    QByteArray shortForm;
    bool hasSuffix = false;
};

// Splits the keyword at ':'; within each part a '#' only sets hasSuffix and '?' is dropped, every
// other character goes to the long form, and uppercase letters and digits also go to the short
// form, so a part SYStem gives long SYStem and short SYS.
inline QList<Node> nodes(int index)
{
    QList<Node> result;
    for (const QByteArray& part : QByteArray(ScpiTable::SSpecCmdKeywords[index]).split(':')) {
        Node node;
        for (char c : part) {
            if (c == '#') {
                node.hasSuffix = true;
            } else if (c != '?') {
                node.longForm.append(c);
                if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
                    node.shortForm.append(c);
            }
        }
        result.append(node);
    }
    return result;
}

inline bool isQuery(int index)
{
    // A keyword ending in '?' is a query, and join puts the '?' back after the last node.
    return QByteArray(ScpiTable::SSpecCmdKeywords[index]).endsWith('?');
}

inline QByteArray join(const QList<QByteArray>& parts, bool query)
{
    QByteArray line;
    for (int i = 0; i < parts.size(); ++i)
        line += (i ? ":" : "") + parts[i];
    return query ? line + '?' : line;
}

enum class Form { Short, Long, MixedCase };

// Every node in the given form; "MixedCase" alternates the letter case and
// takes short and long forms by turns.
inline QByteArray keyword(int index, Form form)
{
    QList<QByteArray> parts;
    int n = 0;
    for (const Node& node : nodes(index)) {
        QByteArray part;
        if (form == Form::Short) {
            part = node.shortForm;
        } else if (form == Form::Long) {
            part = node.longForm.toLower();
        } else {
            // Even nodes take the short form and odd ones the long form; letters alternate case,
            // upper where i+n is even, so nodes SYS and NAMe become SyS and nAmE.
            part = (n % 2) ? node.longForm : node.shortForm;
            for (int i = 0; i < part.size(); ++i)
                part[i] = (i + n) % 2 ? char(tolower(part[i])) : char(toupper(part[i]));
        }
        parts.append(part);
        ++n;
    }
    return join(parts, isQuery(index));
}

// A valid parameter list for the command, every optional one given.
inline QByteArray validParameters(int index, std::mt19937* random = nullptr)
{
    // String samples cover both quote styles, doubled quotes, an empty string, a backslash-u
    // escape and separators inside quotes.
    static const char* numbers[] = {"1", "-7", "2.5", "+3E2", "0.125", "12E-1", ".5", "40"};
    static const char* booleans[] = {"ON", "off", "1", "0", "0.7"};
    static const char* strings[] = {"\"abc\"", "'x y'", "\"Caf\\u00e9\"", "\"a\"\"b\"", "\"\"",
                                    "\"\xc3\xa9t\xc3\xa9\"", "'1,2;3'"};
    QByteArray text;
    for (int slot = 0; slot < ScpiTable::kParamSlots; ++slot) {
        const ScpiTable::ParamSpec& spec = ScpiTable::sSpecCommand[index][slot];
        // The first NoParameter slot ends the list, so later slots are never read.
        if (spec.type == ScpiTable::NoParameter)
            break;
        // Without a generator the slot index picks the value, making the line deterministic: slot
        // 0 gets the first sample of its kind, slot 1 the second, and so on.
        const unsigned pick = random ? unsigned((*random)()) : unsigned(slot);
        QByteArray value;
        if (spec.type == ScpiTable::Numeric)
            value = numbers[pick % (sizeof(numbers) / sizeof(*numbers))];
        else if (spec.type == ScpiTable::Boolean)
            value = booleans[pick % (sizeof(booleans) / sizeof(*booleans))];
        else
            value = strings[pick % (sizeof(strings) / sizeof(*strings))];
        text += (slot ? "," : "") + value;
    }
    return text;
}

inline QByteArray validLine(int index, Form form, std::mt19937* random = nullptr)
{
    const QByteArray parameters = validParameters(index, random);
    return parameters.isEmpty() ? keyword(index, form) : keyword(index, form) + ' ' + parameters;
}

// A line from the table, then damaged a few times at random.
inline QByteArray mutatedLine(std::mt19937& random)
{
    // Draws a value in 0..n-1 from the shared generator, so one seed gives one fixed sequence of
    // lines.
    auto pick = [&random](int n) { return int(random() % unsigned(n)); };
    const int index = pick(ScpiTable::kCommandCount);
    QByteArray line = validLine(index, Form(pick(3)), &random);
    // Zero to three damages; with zero the line stays valid.
    const int mutations = pick(4);
    for (int m = 0; m < mutations; ++m) {
        // The position is drawn before the kind of damage; an empty line only uses 0, and inserts
        // never land after the last byte.
        const int at = line.isEmpty() ? 0 : pick(line.size());
        switch (pick(11)) {
        case 0: // flipped byte
            if (!line.isEmpty())
                line[at] = char(line[at] ^ (1 << pick(8)));
            break;
        case 1: { // a quote cut away
            const int quote = line.indexOf('"');
            if (quote >= 0)
                line.remove(quote, 1);
            break;
        }
        case 2: // long suffix
            line.insert(at, QByteArray(pick(30) + 1, char('0' + pick(10))));
            break;
        case 3: // exponent
            line.insert(at, pick(2) ? "E44" : "e-999999999999");
            break;
        case 4:
            line.insert(at, '\0');
            break;
        case 5: // invalid UTF-8
            line.insert(at, pick(2) ? QByteArray("\xff\xfe") : QByteArray("\xc3("));
            break;
        case 6: // very long line
            // Appends a space and 20000 to 39999 copies of one byte, drawn from a digit, a letter,
            // a quote, a comma, a parenthesis, a semicolon or a space.
            line += ' ' + QByteArray(20000 + pick(20000), char("1a\",(; "[pick(7)]));
            break;
        case 7:
            line.insert(at, pick(2) ? '(' : ')');
            break;
        case 8:
            line.insert(at, pick(2) ? ";" : ",");
            break;
        case 9: // byte dropped
            if (!line.isEmpty())
                line.remove(at, 1);
            break;
        default: // any byte
            line.insert(at, char(pick(256)));
            break;
        }
    }
    return line;
}

} // namespace ScpiLines

#endif // KT7TEST_SCPILINES_H
