#include "common/settingssave.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSettings>
#include <QVariantMap>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Result = Kt7Util::SettingsSave::Result;
using Outcome = Kt7Util::SettingsSave::Outcome;

Result failed(const QString& error, const QStringList& unreadLines = QStringList())
{
    Result result;
    result.outcome = Outcome::Failed;
    result.unreadLines = unreadLines;
    result.error = error;
    return result;
}

bool readWhole(const QString& path, QByteArray& content, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    content = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        error = file.errorString();
        return false;
    }
    return true;
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The file QSaveFile (QSettings' own save) would replace: a link is followed
// to what it names, there or not.
QString fileBehindLinks(const QString& path)
{
    QFileInfo info(path);
    for (int depth = 0; depth < 128 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? QFileInfo(path).absoluteFilePath() : info.absoluteFilePath();
}

ino_t inodeOf(const QString& path)
{
    struct stat status;
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

// The private folder beside the file; what is in its place is cleared when
// it is made and when it goes, a link by itself only.
class EditFolder
{
public:
    explicit EditFolder(const QString& file)
        : m_path(QFileInfo(file).path() + QStringLiteral("/.") + QFileInfo(file).fileName()
                 + QStringLiteral(".save"))
    {
        clear();
        m_made = QDir().mkdir(m_path);
        if (!m_made)
            m_error = QFileInfo::exists(m_path) ? QStringLiteral("it could not be cleared") : systemError();
    }
    ~EditFolder() { clear(); }
    EditFolder(const EditFolder&) = delete;
    EditFolder& operator=(const EditFolder&) = delete;

    bool isMade() const { return m_made; }
    const QString& error() const { return m_error; }
    const QString& path() const { return m_path; }
    QString filePath(const QString& name) const { return m_path + QLatin1Char('/') + name; }

private:
    void clear() const
    {
        const QFileInfo info(m_path);
        if (info.isDir() && !info.isSymLink())
            QDir(m_path).removeRecursively();
        else if (info.exists() || info.isSymLink())
            QFile::remove(m_path);
    }

    QString m_path;
    bool m_made = false;
    QString m_error;
};

// A second name of the file, which takes no room; where the file system has
// no hard links, a copy with the file's mode.
bool startCopy(const QString& file, const QString& copy, QString& error)
{
    if (::link(QFile::encodeName(file).constData(), QFile::encodeName(copy).constData()) == 0)
        return true;
    QByteArray content;
    if (!readWhole(file, content, error))
        return false;
    QFile written(copy);
    if (!written.open(QIODevice::WriteOnly) || !written.setPermissions(QFileInfo(file).permissions())
        || written.write(content) != content.size() || !written.flush()) {
        error = written.errorString();
        return false;
    }
    return true;
}

// QSettings does not say why its write fell short, and Qt 5.15 misses a
// failed last flush. The partition tells: a write of what the edit needed,
// at least, fails with its reason when room ran out. Empty when it does not.
QString reasonOfShortWrite(const EditFolder& folder, qint64 needed)
{
    QFile probe(folder.filePath(QStringLiteral("room")));
    const QByteArray block(4096, '\0');
    bool written = probe.open(QIODevice::WriteOnly);
    for (qint64 size = 0; written && size < needed; size += block.size())
        written = probe.write(block) == block.size() && probe.flush();
    if (written)
        return QString();
    // After a short write Qt has no reason; writing the rest gets it.
    probe.flush();
    return probe.errorString();
}

// Where a save leaves an edit's copy, a name no QSettings of the process has
// seen: Qt keeps what it read of a file by name, and would answer from that.
QString uniqueName(const char* kind)
{
    static unsigned long long saves = 0;
    return QStringLiteral("%1-%2.%3").arg(QCoreApplication::applicationPid()).arg(++saves).arg(QLatin1String(kind));
}

QVariantMap valuesOf(QSettings& settings)
{
    while (!settings.group().isEmpty())
        settings.endGroup();
    QVariantMap values;
    for (const QString& key : settings.allKeys())
        values.insert(key, settings.value(key));
    return values;
}

// A value read from the file is text; one set by a program may be a number
// or a flag that the file stores as the same text.
bool isStoredAsText(const QVariant& value)
{
    switch (value.userType()) {
    case QMetaType::QString:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

bool storedAlike(const QVariant& one, const QVariant& other)
{
    if (one.userType() == other.userType())
        return one == other;
    return isStoredAsText(one) && isStoredAsText(other) && one.toString() == other.toString();
}

bool sameValues(const QVariantMap& one, const QVariantMap& other)
{
    if (one.keys() != other.keys())
        return false;
    for (auto it = one.cbegin(); it != one.cend(); ++it) {
        if (!storedAlike(it.value(), other.value(it.key())))
            return false;
    }
    return true;
}

// Where a line of the file ends for QSettings' INI reader: a line end inside
// quotes or right after a backslash continues the line, and a ";" outside
// quotes ends what is read of it. Gives the end of what is read and whether
// an "=" stood before it.
struct ReadLine
{
    int next = 0;
    int end = 0;
    bool hasEquals = false;
};

ReadLine readLine(const QByteArray& content, int from)
{
    ReadLine line;
    bool inQuotes = false;
    bool commented = false;
    int i = from;
    for (; i < content.size(); ++i) {
        const char c = content.at(i);
        if ((c == '\n' || c == '\r') && !inQuotes)
            break;
        if (commented)
            continue;
        if (c == '\\' && i + 1 < content.size()) {
            // An escaped character, a line end too, stays in the line.
            ++i;
            if (content.at(i) == '\r' && i + 1 < content.size() && content.at(i + 1) == '\n')
                ++i;
        } else if (c == '"') {
            inQuotes = !inQuotes;
        } else if (c == ';' && !inQuotes) {
            commented = true;
            line.end = i;
        } else if (c == '=' && !inQuotes) {
            line.hasEquals = true;
        }
    }
    if (!commented)
        line.end = i;
    line.next = i;
    return line;
}

// The lines QSettings' INI reader cannot read, by number: one that is no
// comment and holds no "=", or a section header without "]".
QStringList unreadableLines(const QByteArray& content)
{
    QStringList lines;
    int at = content.startsWith("\xef\xbb\xbf") ? 3 : 0;
    int number = 1;
    while (at < content.size()) {
        const ReadLine line = readLine(content, at);
        const QByteArray text = content.mid(at, line.end - at).trimmed();
        const bool header = text.startsWith('[');
        if (!text.isEmpty() && (header ? !text.contains(']') : !line.hasEquals))
            lines << QStringLiteral("line %1: \"%2\"").arg(number).arg(QString::fromUtf8(text));
        number += content.mid(at, line.next - at).count('\n');
        at = line.next;
        if (at < content.size()) {
            if (content.at(at) == '\r' && at + 1 < content.size() && content.at(at + 1) == '\n')
                ++at;
            ++at;
            ++number;
        }
    }
    return lines;
}

// QSettings writes one line per key and ends every line; a save cut short by
// a full partition loses a key or the end of the last line. The file is read
// under a name of its own, as QSettings would otherwise answer from what it
// kept in memory of the name it wrote.
bool isWhole(const QByteArray& content, const QString& path, const QVariantMap& meant)
{
    if (content.isEmpty())
        return meant.isEmpty();
    if (!content.endsWith('\n'))
        return false;
    const QSettings written(path, QSettings::IniFormat);
    QStringList keys = written.allKeys();
    keys.sort();
    return keys == meant.keys();
}

// The file as Qt sees it when it decides to read it again.
struct Stamp
{
    explicit Stamp(const QString& path)
    {
        const QFileInfo info(path);
        exists = info.exists();
        size = info.size();
        time = info.lastModified();
    }

    bool exists;
    qint64 size;
    QDateTime time;
};

// QSettings open on the file, and those opened later, share what Qt read of
// it; they read it again only when its size or time differs from what Qt
// saw. A file system with coarse times (1 s, 2 s) gives a file saved soon
// after the one it replaced the same time, so the time is moved on until the
// file system shows another.
void showToOpenSettings(const QString& path, const Stamp& replaced)
{
    if (replaced.exists && Stamp(path).size == replaced.size) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            constexpr qint64 kDay = 24 * 3600 * 1000;
            for (qint64 step = 1; step <= kDay && Stamp(path).time == replaced.time; step *= 2)
                file.setFileTime(replaced.time.addMSecs(step), QFileDevice::FileModificationTime);
        }
    }
    const QSettings reread(path, QSettings::IniFormat);
}

QMutex& saveTurns()
{
    static QMutex mutex;
    return mutex;
}

} // namespace

namespace Kt7Util {

SettingsSave::Result SettingsSave::save(const QString& path, const Edit& edit, UnreadLines unreadLines)
{
    const QMutexLocker turn(&saveTurns());

    const QString file = fileBehindLinks(path);
    // A pipe or a device in the file's place would hold the read.
    if (QFileInfo::exists(file) && !QFileInfo(file).isFile())
        return failed(QStringLiteral("%1 is no regular file").arg(path));
    if (QFileInfo::exists(file)) {
        // What Qt keeps of the file, brought up to what is on disk, so that
        // the saved file only has to differ from the one it replaces.
        const QSettings current(file, QSettings::IniFormat);
    }
    const Stamp replaced(file);

    // As QSettings makes the folders it writes in.
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return failed(QStringLiteral("the folder of %1 could not be made").arg(path));
    const EditFolder folder(file);
    if (!folder.isMade())
        return failed(QStringLiteral("no folder to edit %1 in: %2").arg(path, folder.error()));
    const QString copy = folder.filePath(uniqueName("edit"));
    QString error;
    if (replaced.exists && !startCopy(file, copy, error))
        return failed(QStringLiteral("%1 could not be copied to %2: %3").arg(path, folder.path(), error));
    const ino_t copied = inodeOf(copy);

    Result result;
    QVariantMap meant;
    {
        QSettings settings(copy, QSettings::IniFormat);
        const QVariantMap before = valuesOf(settings);
        // Known once every section was read.
        if (settings.status() == QSettings::FormatError) {
            QByteArray content;
            if (readWhole(copy, content, error))
                result.unreadLines = unreadableLines(content);
            if (result.unreadLines.isEmpty())
                result.unreadLines << QStringLiteral("a line");
            if (unreadLines == UnreadLines::Refuse)
                return failed(QStringLiteral("%1 has lines that cannot be read: %2")
                                  .arg(path, result.unreadLines.join(QLatin1String(", "))),
                              result.unreadLines);
        }
        edit(settings);
        meant = valuesOf(settings);
        if (sameValues(before, meant)) {
            result.unreadLines.clear();
            result.outcome = Outcome::Unchanged;
            return result;
        }
        settings.sync();
    }

    // QSettings writes a new file in the copy's place; until it has, the copy
    // is still the file as it was.
    const QString written = folder.filePath(uniqueName("written"));
    QByteArray content;
    if (inodeOf(copy) == copied
        || ::rename(QFile::encodeName(copy).constData(), QFile::encodeName(written).constData()) != 0
        || !readWhole(written, content, error) || !isWhole(content, written, meant)) {
        const QString reason = reasonOfShortWrite(folder, qMax(replaced.size, qint64(content.size())) + 8192);
        return failed(QStringLiteral("the edit of %1 could not be stored whole in %2%3")
                          .arg(path, folder.path(), reason.isEmpty() ? QString() : QStringLiteral(": ") + reason));
    }

    if (::rename(QFile::encodeName(written).constData(), QFile::encodeName(file).constData()) != 0)
        return failed(QStringLiteral("%1 could not be replaced: %2").arg(path, systemError()));
    showToOpenSettings(file, replaced);
    result.outcome = Outcome::Saved;
    return result;
}

} // namespace Kt7Util
