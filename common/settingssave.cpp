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
#include <fcntl.h>
#include <sys/mman.h>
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

QString systemError(int error = errno)
{
    return QString::fromLocal8Bit(std::strerror(error));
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
        m_made = ::mkdir(QFile::encodeName(m_path).constData(), 0777) == 0;
        if (!m_made) {
            const int error = errno;
            m_error = error == EEXIST ? QStringLiteral("it could not be cleared") : systemError(error);
        }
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
    bool whole = written.open(QIODevice::WriteOnly | QIODevice::Unbuffered)
                 && written.setPermissions(QFileInfo(file).permissions());
    // A partition writes what fits; the write of the rest gets its reason.
    for (qint64 done = 0; whole && done < content.size();) {
        const qint64 part = written.write(content.constData() + done, content.size() - done);
        whole = part > 0;
        done += qMax(part, qint64(0));
    }
    if (!whole)
        error = written.errorString();
    return whole;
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

// What an edit does to the values of a file.
struct EditRun
{
    bool changes = false;
    // The lines QSettings could not read, as 'line 3: "text"'.
    QStringList unreadLines;
    QVariantMap meant;
};

// The lines of content that settings, which read it, could not read; known
// once every section was read.
QStringList unreadLinesOf(const QSettings& settings, const QByteArray& content)
{
    if (settings.status() != QSettings::FormatError)
        return QStringList();
    const QStringList lines = unreadableLines(content);
    return lines.isEmpty() ? QStringList{QStringLiteral("a line")} : lines;
}

// Runs the edit on settings that hold the values before.
EditRun runEdit(QSettings& settings, const QVariantMap& before, const QStringList& unreadLines,
                const Kt7Util::SettingsSave::Edit& edit)
{
    EditRun run;
    run.unreadLines = unreadLines;
    edit(settings);
    run.meant = valuesOf(settings);
    run.changes = !sameValues(before, run.meant);
    return run;
}

// True where the run ends the save: the file has lines a refusing save may
// not drop, or the edit changes no value.
bool endsTheSave(const EditRun& run, const QString& path, Kt7Util::SettingsSave::UnreadLines unreadLines,
                 Result& result)
{
    if (!run.unreadLines.isEmpty() && unreadLines == Kt7Util::SettingsSave::UnreadLines::Refuse) {
        result = failed(QStringLiteral("%1 has lines that cannot be read: %2")
                            .arg(path, run.unreadLines.join(QLatin1String(", "))),
                        run.unreadLines);
        return true;
    }
    if (!run.changes) {
        result = Result();
        result.outcome = Outcome::Unchanged;
        return true;
    }
    return false;
}

// The process's descriptors by name: a folder in which no file can be made.
const char kDescriptors[] = "/proc/self/fd";

// A file's content in memory, named so that QSettings reads it. Each gets a
// time of its own: Qt keeps what it read of a name until the name's size or
// time changes.
class ContentInMemory
{
public:
    explicit ContentInMemory(const QByteArray& content)
        : m_fd(::memfd_create("settings", MFD_CLOEXEC))
    {
        static time_t contents = 0;
        const struct timespec times[2] = {{0, UTIME_OMIT}, {++contents, 0}};
        if (m_fd < 0 || !writeAll(content) || ::futimens(m_fd, times) != 0)
            return;
        const QString path = QStringLiteral("%1/%2").arg(QLatin1String(kDescriptors)).arg(m_fd);
        if (QFileInfo(path).size() == content.size())
            m_path = path;
    }
    ~ContentInMemory()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ContentInMemory(const ContentInMemory&) = delete;
    ContentInMemory& operator=(const ContentInMemory&) = delete;

    // Empty where the content could not be kept so.
    const QString& path() const { return m_path; }

private:
    bool writeAll(const QByteArray& content) const
    {
        for (qint64 done = 0; done < content.size();) {
            const ssize_t part = ::write(m_fd, content.constData() + done, size_t(content.size() - done));
            if (part <= 0)
                return false;
            done += part;
        }
        return true;
    }

    int m_fd;
    QString m_path;
};

// Tries the edit on the file's content before anything is made beside the
// file: a card with no free block or a read-only one takes no new folder,
// and a save that changes nothing, or that refuses the file's lines, must
// not need one. The edit runs on a QSettings of a name that no file can
// take, which keeps it in memory, QSettings' write failing; a name of its
// own, as Qt would keep the edit with the name. False where it cannot be
// tried so (no descriptors by name): the edit of the copy decides.
bool tryEdit(const QByteArray& content, const Kt7Util::SettingsSave::Edit& edit, EditRun& run)
{
    if (!QFileInfo(QLatin1String(kDescriptors)).isDir())
        return false;
    const ContentInMemory memory(content);
    if (memory.path().isEmpty())
        return false;
    QSettings read(memory.path(), QSettings::IniFormat);
    const QVariantMap before = valuesOf(read);
    QSettings trial(QStringLiteral("%1/%2").arg(QLatin1String(kDescriptors), uniqueName("trial")),
                    QSettings::IniFormat);
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        trial.setValue(it.key(), it.value());
    run = runEdit(trial, before, unreadLinesOf(read, content), edit);
    return true;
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

    QString error;
    QByteArray original;
    if (replaced.exists && !readWhole(file, original, error))
        return failed(QStringLiteral("%1 could not be read: %2").arg(path, error));
    Result result;
    EditRun trial;
    if (tryEdit(original, edit, trial) && endsTheSave(trial, path, unreadLines, result))
        return result;

    // As QSettings makes the folders it writes in.
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return failed(QStringLiteral("the folder of %1 could not be made").arg(path));
    const EditFolder folder(file);
    if (!folder.isMade())
        return failed(QStringLiteral("no folder to edit %1 in: %2").arg(path, folder.error()));
    const QString copy = folder.filePath(uniqueName("edit"));
    if (replaced.exists && !startCopy(file, copy, error))
        return failed(QStringLiteral("%1 could not be copied to %2: %3").arg(path, folder.path(), error));
    const ino_t copied = inodeOf(copy);

    QVariantMap meant;
    {
        QSettings settings(copy, QSettings::IniFormat);
        const QVariantMap before = valuesOf(settings);
        QByteArray content;
        if (settings.status() == QSettings::FormatError)
            readWhole(copy, content, error);
        const EditRun run = runEdit(settings, before, unreadLinesOf(settings, content), edit);
        if (endsTheSave(run, path, unreadLines, result))
            return result;
        meant = run.meant;
        result.unreadLines = run.unreadLines;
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
