#include "common/updatescriptcheck.h"

#include <QFile>
#include <QStringList>
#include <QTextCodec>

#include "common/updateresultfile.h"

namespace Kt7Util {

namespace {

// Pieces a file is read in: the script is never held whole for the check.
constexpr qint64 kPiece = 64 * 1024;

UpdateScriptCheck::Verdict refused(UpdateScriptCheck::Refusal refusal, const QString& why)
{
    return {refusal, why};
}

} // namespace

void UpdateScriptCheck::feed(const QByteArray& bytes)
{
    for (const char c : bytes) {
        const bool afterCarriageReturn = m_afterCarriageReturn;
        if (afterCarriageReturn && c != '\n' && m_loneCarriageReturnLine == 0)
            m_loneCarriageReturnLine = m_line;
        m_afterCarriageReturn = c == '\r';
        if (m_atLineStart) {
            m_atLineStart = false;
            if (m_firstLine == 0 && c != '*') {
                m_inFirstLine = true;
                m_firstLine = m_line;
            }
        }
        if (c == '\n') {
            if (m_inFirstLine)
                endFirstLine(afterCarriageReturn);
            ++m_line;
            m_atLineStart = true;
            continue;
        }
        if (!m_inFirstLine)
            continue;
        ++m_firstLength;
        m_firstHoldsNul = m_firstHoldsNul || c == '\0';
        // Enough to tell the longest line carried, with its carriage return.
        if (m_firstBytes.size() <= UpdateResultFile::kLongestFirstLine)
            m_firstBytes.append(c);
    }
}

void UpdateScriptCheck::endFirstLine(bool endsWithCarriageReturn)
{
    m_inFirstLine = false;
    // The updater drops one carriage return at a line's end.
    qint64 length = m_firstLength;
    if (endsWithCarriageReturn) {
        --length;
        m_firstBytes.chop(1);
    }
    const int longest = UpdateResultFile::kLongestFirstLine;
    // The record and the result file carry it to the instrument program; a
    // script saved as UTF-16 holds a NUL in every line.
    if (m_firstHoldsNul) {
        m_firstVerdict = refused(Refusal::NulInFirstLine,
                                 QStringLiteral("line %1 holds a NUL byte: the script must be 8-bit text, not UTF-16")
                                     .arg(m_firstLine));
        return;
    }
    // As the result file stores it: decoded as the updater reads the script.
    if (length <= longest)
        length = UpdateResultFile::firstLineText({QTextCodec::codecForLocale()->toUnicode(m_firstBytes)}).size();
    if (length > longest)
        m_firstVerdict = refused(Refusal::FirstLineTooLong,
                                 QStringLiteral("line %1 is %2 bytes long, the result file carries a first line of at most %3")
                                     .arg(m_firstLine)
                                     .arg(length)
                                     .arg(longest));
}

UpdateScriptCheck::Verdict UpdateScriptCheck::verdict() const
{
    // A line end the updater does not split at would run the script as
    // other lines than it shows.
    const int loneCarriageReturn = m_loneCarriageReturnLine ? m_loneCarriageReturnLine
                                                             : m_afterCarriageReturn ? m_line : 0;
    if (loneCarriageReturn)
        return refused(Refusal::LoneCarriageReturn,
                       QStringLiteral("line %1 holds a CR without LF: the script must be saved with LF or CRLF line ends")
                           .arg(loneCarriageReturn));
    if (!m_inFirstLine)
        return m_firstVerdict;
    UpdateScriptCheck ended = *this;
    ended.endFirstLine(false);
    return ended.m_firstVerdict;
}

UpdateScriptCheck::Verdict UpdateScriptCheck::ofScript(const QByteArray& content)
{
    UpdateScriptCheck check;
    check.feed(content);
    return check.verdict();
}

UpdateScriptCheck::Verdict UpdateScriptCheck::ofFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refused(Refusal::Unreadable, QStringLiteral("cannot be opened: %1").arg(file.errorString()));
    UpdateScriptCheck check;
    for (;;) {
        const QByteArray piece = file.read(kPiece);
        if (piece.isEmpty()) {
            if (file.error() != QFileDevice::NoError)
                return refused(Refusal::Unreadable, QStringLiteral("cannot be read: %1").arg(file.errorString()));
            break;
        }
        check.feed(piece);
    }
    return check.verdict();
}

} // namespace Kt7Util
