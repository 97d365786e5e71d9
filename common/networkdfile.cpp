/*
 * Edits systemd-networkd unit files as a list of text lines kept in m_lines. load fills the list,
 * value and setValue scan it with parse while tracking the current section, and save writes it
 * back atomically. Only Key=value lines in the named section are replaced, inserted or removed, so
 * comments, blank lines and other sections keep their text. A fresh object holds no lines until
 * load has run.
 */
#include "common/networkdfile.h"

#include <QFile>
#include <QSaveFile>

#include "common/savefilecommit.h"

namespace {

bool isComment(const QString& trimmed)
{
    return trimmed.startsWith(QLatin1Char('#')) || trimmed.startsWith(QLatin1Char(';'));
}

bool isSectionHeader(const QString& trimmed)
{
    return trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'));
}

} // namespace

Kt7Util::NetworkdFile::NetworkdFile(const QString& path)
    : m_path(path)
{
}

QString Kt7Util::NetworkdFile::path() const
{
    return m_path;
}

bool Kt7Util::NetworkdFile::load()
{
    m_lines.clear();
    // networkd reads no other name: a file named otherwise is not one of its
    // units, and is never written over.
    if (!m_path.endsWith(QLatin1String(".network")))
        return false;
    QFile file(m_path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray content = file.readAll();
    // A read error or a NUL byte returns false with m_lines left empty.
    if (file.error() != QFileDevice::NoError || content.contains('\0'))
        return false;
    QString text = QString::fromUtf8(content);
    // One trailing newline is dropped so that "a\nb\n" splits into two lines and not three; save
    // adds it back.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    // An empty file stays an empty list, while a file holding only "\n" becomes one blank line.
    if (!text.isEmpty() || !content.isEmpty())
        m_lines = text.split(QLatin1Char('\n'));
    return true;
}

Kt7Util::NetworkdFile::Line Kt7Util::NetworkdFile::parse(int index, const QString& currentSection) const
{
    const QString trimmed = m_lines.at(index).trimmed();
    Line line;
    line.section = currentSection;
    if (isSectionHeader(trimmed)) {
        // "[ Network ]" gives the section "Network"; the header line itself gets no key.
        line.section = trimmed.mid(1, trimmed.size() - 2).trimmed();
        return line;
    }
    if (trimmed.isEmpty() || isComment(trimmed))
        return line;
    const int equals = trimmed.indexOf(QLatin1Char('='));
    // Only an "=" after the first character yields a key: "Address = x" gives "Address", while
    // "=x" and lines without "=" are never matched.
    if (equals > 0)
        line.key = trimmed.left(equals).trimmed();
    return line;
}

QString Kt7Util::NetworkdFile::value(const QString& section, const QString& key,
                            const QString& defaultValue) const
{
    QString result = defaultValue;
    QString current;
    for (int i = 0; i < m_lines.size(); ++i) {
        const Line line = parse(i, current);
        current = line.section;
        // A later match overwrites the result, so the last assignment wins: "DNS=a" followed by
        // "DNS=b" gives "b". The value is the trimmed text after the first "=".
        if (line.section == section && line.key == key) {
            const QString& text = m_lines.at(i);
            result = text.mid(text.indexOf(QLatin1Char('=')) + 1).trimmed();
        }
    }
    return result;
}

void Kt7Util::NetworkdFile::setValue(const QString& section, const QString& key, const QString& value)
{
    const QString assignment = key + QLatin1Char('=') + value;
    QString current;
    bool replaced = false;
    int sectionEnd = -1; // index after the last non-blank line of the first such section
    bool inFirstSection = false;
    bool sectionSeen = false;
    for (int i = 0; i < m_lines.size(); ++i) {
        const Line line = parse(i, current);
        const bool header = isSectionHeader(m_lines.at(i).trimmed());
        current = line.section;
        if (header) {
            // Only the first header with this name marks where a new key goes; a later header of
            // the same name resets inFirstSection, although matching keys under it are still
            // replaced or removed below.
            inFirstSection = !sectionSeen && line.section == section;
            if (inFirstSection) {
                sectionSeen = true;
                sectionEnd = i + 1;
            }
            continue;
        }
        // Tracking the last non-blank line puts an insert before the blank lines that separate
        // sections: for "[Network]", "Address=x", "", "[Match]", sectionEnd is 2.
        if (inFirstSection && !m_lines.at(i).trimmed().isEmpty())
            sectionEnd = i + 1;
        if (line.section != section || line.key != key)
            continue;
        if (!replaced) {
            m_lines[i] = assignment;
            replaced = true;
        } else {
            // The index steps back after the removal so the line that moved up is not skipped.
            m_lines.removeAt(i);
            --i;
        }
    }
    if (replaced)
        return;
    if (sectionSeen) {
        m_lines.insert(sectionEnd, assignment);
        return;
    }
    // Adds a blank separator line before the new section unless the list is empty or already ends
    // with a blank line.
    if (!m_lines.isEmpty() && !m_lines.last().trimmed().isEmpty())
        m_lines << QString();
    m_lines << QLatin1Char('[') + section + QLatin1Char(']') << assignment;
}

bool Kt7Util::NetworkdFile::save()
{
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // An empty list writes a zero-byte file; otherwise every line, the last included, ends in a
    // newline.
    const QByteArray content = m_lines.isEmpty()
                                   ? QByteArray()
                                   : (m_lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    if (file.write(content) != content.size()) {
        // Cancelling discards the temporary file, so the target keeps its old content.
        file.cancelWriting();
        return false;
    }
    return Kt7Util::SaveFileCommit::commit(file);
}
