#ifndef UPDATESCRIPTCHECK_H
#define UPDATESCRIPTCHECK_H

#include <QByteArray>
#include <QString>

namespace Kt7Util {

// What makes the updater refuse an update script ("update.cfg") at load,
// before any step: a carriage return that does not end a line (directly
// before its line feed), and a first script line that the record and the
// result file cannot carry (a NUL byte, or longer than they keep). The
// updater goes by it, and the instrument program before it asks to update.
// Fed the script's bytes in order, in pieces of any size; the first line is
// kept up to its bound only.
class UpdateScriptCheck
{
public:
    enum class Refusal { None, LoneCarriageReturn, NulInFirstLine, FirstLineTooLong, Unreadable };

    struct Verdict
    {
        Refusal refusal = Refusal::None;
        // Why, with the line's number in the file; empty when not refused.
        QString why;
    };

    void feed(const QByteArray& bytes);
    // The verdict on all that was fed, as a whole script.
    Verdict verdict() const;

    static Verdict ofScript(const QByteArray& content);
    // Reads the file in pieces; one that cannot be read whole is Unreadable.
    static Verdict ofFile(const QString& path);

private:
    void endFirstLine(bool byLineFeed);

    // The line, counted from 1, of the next byte.
    int m_line = 1;
    bool m_atLineStart = true;
    bool m_afterCarriageReturn = false;
    // Line of the first carriage return that ends no line; 0 for none.
    int m_loneCarriageReturnLine = 0;
    // The first line that is no comment ("*..."): its line, bytes up to the
    // bound, its whole length and whether it holds a NUL.
    bool m_inFirstLine = false;
    int m_firstLine = 0;
    QByteArray m_firstBytes;
    qint64 m_firstLength = 0;
    bool m_firstHoldsNul = false;
    Verdict m_firstVerdict;
};

} // namespace Kt7Util

#endif // UPDATESCRIPTCHECK_H
