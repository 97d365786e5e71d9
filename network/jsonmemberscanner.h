#ifndef JSONMEMBERSCANNER_H
#define JSONMEMBERSCANNER_H

#include <QByteArray>
#include <QJsonValue>

namespace KT7Connectivity {

// Reads a JSON object as its bytes arrive, without holding it: the members
// of the top level are reported one by one, a text value in decoded UTF-8
// pieces as it comes, numbers, true, false and null whole. Values nested
// deeper are passed over.
class JsonMemberScanner
{
public:
    class Handler
    {
    public:
        virtual ~Handler() = default;
        // A member of the top level begins; its key, decoded, at most kMaxKeyBytes long.
        virtual void member(const QByteArray& key) = 0;
        // The next piece of the member's text.
        virtual void text(const QByteArray& piece) = 0;
        // The member's value when it is a number, true, false or null.
        virtual void scalar(const QJsonValue& value) = 0;
    };

    // Longer keys are cut: they name no member the handler looks for.
    static constexpr int kMaxKeyBytes = 256;

    explicit JsonMemberScanner(Handler* handler);

    void read(const char* data, qint64 size);
    // True once the object has been closed; false for anything that is no JSON object.
    bool isComplete() const { return m_state == State::Done; }
    bool isBroken() const { return m_state == State::Broken; }

private:
    enum class State { BeforeObject, BeforeKey, Key, AfterKey, BeforeValue, Text, Nested, Word, AfterValue, Done, Broken };

    // One character of a string; false once the string has ended.
    bool stringCharacter(char c, QByteArray* out);
    void appendCodePoint(uint code, QByteArray* out);
    void settleSurrogate(QByteArray* out);
    void endWord();
    void flushText();

    Handler* const m_handler;
    State m_state = State::BeforeObject;
    bool m_firstMember = true;
    QByteArray m_key;
    QByteArray m_piece;
    QByteArray m_word;
    // Inside a string: after a backslash, within a \\u escape (digits read and value).
    bool m_escape = false;
    int m_hexDigits = -1;
    uint m_hexValue = 0;
    uint m_highSurrogate = 0;
    // Nested values: depth and whether inside one of their strings.
    int m_depth = 0;
    bool m_nestedString = false;
};

} // namespace KT7Connectivity

#endif // JSONMEMBERSCANNER_H
