#include "tests/support/blockedge/blockedge.h"

#include "common/settingssave.h"
#include "tests/support/fullpartition/fullpartition.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

namespace {

// As FullPartition counts room: in whole blocks.
constexpr qint64 kBlock = 4096;
// The blocks beyond the new file's that a save may take for files of its own.
constexpr qint64 kSpareBlocks = 4;

qint64 blocksFor(qint64 bytes)
{
    return (bytes + kBlock - 1) / kBlock * kBlock;
}

// A copy of the file (none where it is missing) under its own name in a folder of its own.
class Copy
{
public:
    explicit Copy(const QString& path)
        : m_path(m_folder.filePath(QFileInfo(path).fileName()))
        , m_made(m_folder.isValid() && (!QFileInfo::exists(path) || QFile::copy(path, m_path)))
    {
    }

    bool isMade() const { return m_made; }
    QString folder() const { return m_folder.path(); }
    const QString& path() const { return m_path; }

private:
    QTemporaryDir m_folder;
    QString m_path;
    bool m_made;
};

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

namespace KT7Test {

BlockEdge::BlockEdge(const QString& path, const QString& padKey, const Values& first, const Values& whole)
    : m_path(path)
    , m_padKey(padKey)
{
    if (!pad(first, whole))
        m_room = 0;
}

BlockEdge::~BlockEdge()
{
    if (!QFileInfo::exists(m_path))
        return;
    const QString key = m_padKey;
    Kt7Util::SettingsSave::save(m_path, [&key](QSettings& settings) { settings.remove(key); });
}

bool BlockEdge::isValid() const
{
    return m_problem.isEmpty();
}

QString BlockEdge::problem() const
{
    return m_problem;
}

qint64 BlockEdge::room() const
{
    return m_room;
}

qint64 BlockEdge::sizeAfter(const QString& path, const Values& values)
{
    const Copy copy(path);
    if (!copy.isMade() || Kt7Util::SettingsIniFile(copy.path()).write(values) != QSettings::NoError)
        return -1;
    return QFileInfo(copy.path()).size();
}

bool BlockEdge::landsWith(const QString& path, const Values& values, qint64 room)
{
    const Copy copy(path);
    if (!copy.isMade())
        return false;
    const FullPartition full(copy.folder(), room);
    return Kt7Util::SettingsIniFile(copy.path()).write(values) == QSettings::NoError;
}

bool BlockEdge::pad(const Values& first, const Values& whole)
{
    // One character first, so that the key's line stands in the file; each
    // further one makes the file one byte longer.
    const Kt7Util::SettingsIniFile file(m_path);
    if (file.write(m_padKey, QStringLiteral("x")) != QSettings::NoError) {
        m_problem = QStringLiteral("%1 could not be padded").arg(m_path);
        return false;
    }
    const qint64 firstSize = sizeAfter(m_path, first);
    if (firstSize < 0) {
        m_problem = QStringLiteral("the first values could not be saved in a copy of %1").arg(m_path);
        return false;
    }
    const qint64 edge = blocksFor(firstSize);
    if (file.write(m_padKey, QString(int(1 + edge - firstSize), QLatin1Char('x'))) != QSettings::NoError) {
        m_problem = QStringLiteral("%1 could not be padded").arg(m_path);
        return false;
    }
    const QByteArray padded = contentOf(m_path);
    const Copy firstOnly(m_path);
    if (!firstOnly.isMade() || Kt7Util::SettingsIniFile(firstOnly.path()).write(first) != QSettings::NoError
        || contentOf(firstOnly.path()) == padded) {
        m_problem = QStringLiteral("the first values change nothing in %1").arg(m_path);
        return false;
    }
    const qint64 paddedFirstSize = contentOf(firstOnly.path()).size();
    const qint64 wholeSize = sizeAfter(m_path, whole);
    if (paddedFirstSize != edge || wholeSize <= edge) {
        m_problem = QStringLiteral("%1 saved with the first values takes %2 bytes, with all %3, not up to and past %4")
                        .arg(m_path)
                        .arg(paddedFirstSize)
                        .arg(wholeSize)
                        .arg(edge);
        return false;
    }
    // A save takes the new file's blocks and what the save's own files take
    // beside it (QSettings' lock file): the least room it lands with is
    // found by saving, block by block.
    qint64 room = 0;
    while (room <= edge + kSpareBlocks * kBlock && !landsWith(m_path, first, room))
        room += kBlock;
    if (room > edge + kSpareBlocks * kBlock) {
        m_problem = QStringLiteral("a save of the first values in a copy of %1 lands with no room up to %2 bytes")
                        .arg(m_path)
                        .arg(room - kBlock);
        return false;
    }
    if (landsWith(m_path, whole, room)) {
        m_problem = QStringLiteral("a save of all the values in a copy of %1 lands with %2 bytes too")
                        .arg(m_path)
                        .arg(room);
        return false;
    }
    m_room = room;
    return true;
}

} // namespace KT7Test
