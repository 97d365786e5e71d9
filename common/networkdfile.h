#ifndef NETWORKDFILE_H
#define NETWORKDFILE_H

#include <QString>
#include <QStringList>

namespace Kt7Util {

// A systemd-networkd unit file edited line by line: only the "Key=value"
// lines the program sets are touched, every other line (comments, repeated
// keys such as several DNS= lines, other sections) stays as it was.
class NetworkdFile
{
public:
    explicit NetworkdFile(const QString& path);

    // Reads the file. A missing file is an empty file; false when it exists
    // but cannot be read, or is no unit (its name does not end in ".network",
    // or it holds a NUL byte): then nothing may be written back over it.
    bool load();

    // The last assignment of the key in the section (as networkd applies it),
    // or `defaultValue` when there is none.
    QString value(const QString& section, const QString& key, const QString& defaultValue) const;

    // Replaces the first assignment of the key in the section and drops any
    // later ones; adds the key (and the section) when missing.
    void setValue(const QString& section, const QString& key, const QString& value);

    // Writes the whole file atomically and flushed to disk; false on failure.
    bool save();

    QString path() const;

private:
    struct Line
    {
        QString section;
        QString key; // empty for headers, comments and blank lines
    };

    Line parse(int index, const QString& currentSection) const;

    QString m_path;
    QStringList m_lines;
};

} // namespace Kt7Util

#endif // NETWORKDFILE_H
