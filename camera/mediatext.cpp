/*
 * Parses the comma-separated link and pad-format descriptions with a small hand-written reader. A
 * Cursor walks the text and skips spaces and tabs before each token. pad(), link() and padFormat()
 * chain its steps with &&, so the first mismatch ends an item. parseList() repeats an item parser
 * across commas, and results reach the caller only when the whole text parses.
 */
#include "camera/mediatext.h"

#include <limits>

namespace Camera {

namespace {

// A read position in a description; every step fails without moving on a mismatch.
class Cursor
{
public:
    explicit Cursor(const QByteArray& text)
        : m_text(text)
    {
    }

    bool atEnd()
    {
        skipSpaces();
        return m_position >= m_text.size();
    }

    bool take(char c)
    {
        skipSpaces();
        if (m_position < m_text.size() && m_text.at(m_position) == c) {
            ++m_position;
            return true;
        }
        return false;
    }

    bool take(const char* word)
    {
        skipSpaces();
        const QByteArray expected(word);
        if (m_text.mid(m_position, expected.size()) != expected)
            return false;
        m_position += expected.size();
        return true;
    }

    // Overflow is caught before it happens. With 429496729 accumulated, a final 5 passes the check
    // because (4294967295 - 5) / 10 = 429496729. A final 6 fails it, so a value above the unsigned
    // maximum is rejected rather than wrapped.
    bool number(unsigned* value)
    {
        skipSpaces();
        unsigned result = 0;
        const int start = m_position;
        while (m_position < m_text.size() && m_text.at(m_position) >= '0' && m_text.at(m_position) <= '9') {
            const unsigned digit = static_cast<unsigned>(m_text.at(m_position) - '0');
            if (result > (std::numeric_limits<unsigned>::max() - digit) / 10)
                return false;
            result = result * 10 + digit;
            ++m_position;
        }
        *value = result;
        // Zero digits counts as failure, even though *value was set to 0.
        return m_position > start;
    }

    // 'name'; a name holds no quote.
    bool quoted(QByteArray* name)
    {
        if (!take('\''))
            return false;
        const int close = m_text.indexOf('\'', m_position);
        // The test close <= m_position rejects both a missing closing quote (indexOf gives -1) and
        // an empty name ''.
        if (close <= m_position)
            return false;
        *name = m_text.mid(m_position, close - m_position);
        m_position = close + 1;
        return true;
    }

    // Characters up to the delimiter, at least one.
    bool until(char delimiter, QByteArray* word)
    {
        skipSpaces();
        const int end = m_text.indexOf(delimiter, m_position);
        // Same test as quoted(): a missing delimiter, or one at the current position, fails. The
        // delimiter itself is left for the caller to take.
        if (end <= m_position)
            return false;
        *word = m_text.mid(m_position, end - m_position);
        m_position = end;
        return true;
    }

    bool size(unsigned* width, unsigned* height)
    {
        return number(width) && take('x') && number(height);
    }

private:
    void skipSpaces()
    {
        while (m_position < m_text.size() && (m_text.at(m_position) == ' ' || m_text.at(m_position) == '\t'))
            ++m_position;
    }

    const QByteArray& m_text;
    int m_position = 0;
};

bool pad(Cursor& cursor, QByteArray* entity, unsigned* index)
{
    return cursor.quoted(entity) && cursor.take(':') && cursor.number(index);
}

bool link(Cursor& cursor, LinkText* link)
{
    return pad(cursor, &link->source, &link->sourcePad) && cursor.take("->")
        && pad(cursor, &link->sink, &link->sinkPad) && cursor.take('[') && cursor.number(&link->flags)
        && cursor.take(']');
}

bool padFormat(Cursor& cursor, PadFormatText* format)
{
    if (!pad(cursor, &format->entity, &format->pad) || !cursor.take('[') || !cursor.take("fmt:")
        || !cursor.until('/', &format->formatName) || !cursor.take('/')
        || !cursor.size(&format->width, &format->height))
        return false;
    // The crop is optional and is chosen by the presence of '('. "'sensor':0[fmt:Y8/640x480]"
    // parses with hasCrop false, while "(0,0)/640x480" after the size requires every crop part.
    format->hasCrop = cursor.take('(');
    if (format->hasCrop
        && !(cursor.number(&format->cropLeft) && cursor.take(',') && cursor.number(&format->cropTop)
             && cursor.take(')') && cursor.take('/') && cursor.size(&format->cropWidth, &format->cropHeight)))
        return false;
    return cursor.take(']');
}

template<typename Item, typename Parse>
bool parseList(const QByteArray& text, QVector<Item>* items, Parse parse)
{
    Cursor cursor(text);
    QVector<Item> parsed;
    do {
        // Value-initialised, so fields a parser never reaches, such as the crop of a format
        // without one, read as zero.
        Item item{};
        if (!parse(cursor, &item))
            return false;
        parsed.append(item);
    } while (cursor.take(','));
    // Rejects text left after the last item, such as two links with no comma between them.
    if (!cursor.atEnd())
        return false;
    *items = parsed;
    return true;
}

} // namespace

bool MediaText::parseLinks(const QByteArray& text, QVector<LinkText>* links)
{
    return parseList(text, links, link);
}

bool MediaText::parsePadFormats(const QByteArray& text, QVector<PadFormatText>* formats)
{
    return parseList(text, formats, padFormat);
}

} // namespace Camera
