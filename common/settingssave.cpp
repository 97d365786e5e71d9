#include "common/settingssave.h"

#include "common/savefilecommit.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>

namespace {

using Result = Kt7Util::SettingsSave::Result;
using Outcome = Kt7Util::SettingsSave::Outcome;

Result failed(const QString& error, bool droppedLines = false)
{
    Result result;
    result.outcome = Outcome::Failed;
    result.droppedLines = droppedLines;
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

bool writeWhole(const QString& path, const QByteArray& content, QString& error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()
        || !Kt7Util::SaveFileCommit::commit(file)) {
        error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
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

// QSettings open on the file, and those opened later, share what Qt read of
// it; they read it again when its size or time differs from what Qt saw, so
// a file saved within the same millisecond as the one it replaced is dated a
// millisecond later.
void showToOpenSettings(const QString& path, const QDateTime& replacedTime)
{
    if (replacedTime.isValid() && QFileInfo(path).lastModified() == replacedTime) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            file.setFileTime(replacedTime.addMSecs(1), QFileDevice::FileModificationTime);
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

SettingsSave::Result SettingsSave::save(const QString& path, const Edit& edit)
{
    const QMutexLocker turn(&saveTurns());

    const QFileInfo target(path);
    // A pipe or a device in the file's place would hold the read.
    if (target.exists() && !target.isFile())
        return failed(QStringLiteral("%1 is no regular file").arg(path));
    const QDateTime replacedTime = target.exists() ? target.lastModified() : QDateTime();

    const QTemporaryDir folder;
    if (!folder.isValid())
        return failed(QStringLiteral("no folder to edit %1 in: %2").arg(path, folder.errorString()));
    const QString copy = folder.filePath(QStringLiteral("edited.ini"));
    QString error;
    if (target.exists()) {
        QByteArray original;
        if (!readWhole(path, original, error))
            return failed(QStringLiteral("%1 could not be read: %2").arg(path, error));
        if (!writeWhole(copy, original, error))
            return failed(QStringLiteral("%1 could not be copied to %2: %3").arg(path, folder.path(), error));
    }

    Result result;
    QVariantMap meant;
    {
        QSettings settings(copy, QSettings::IniFormat);
        const QVariantMap before = valuesOf(settings);
        edit(settings);
        meant = valuesOf(settings);
        if (sameValues(before, meant)) {
            result.outcome = Outcome::Unchanged;
            return result;
        }
        // Known once every section was read.
        result.droppedLines = settings.status() == QSettings::FormatError;
        settings.sync();
        if (settings.status() == QSettings::AccessError)
            return failed(QStringLiteral("the edit of %1 could not be stored in %2").arg(path, folder.path()),
                          result.droppedLines);
    }

    const QString written = folder.filePath(QStringLiteral("written.ini"));
    QByteArray content;
    if (!QFile::rename(copy, written) || !readWhole(written, content, error) || !isWhole(content, written, meant))
        return failed(QStringLiteral("the edit of %1 could not be stored whole in %2").arg(path, folder.path()),
                      result.droppedLines);

    // As QSettings makes the folders it writes in.
    if (!QDir().mkpath(target.absolutePath()) || !writeWhole(path, content, error))
        return failed(QStringLiteral("%1 could not be written: %2").arg(path, error), result.droppedLines);
    showToOpenSettings(path, replacedTime);
    result.outcome = Outcome::Saved;
    return result;
}

} // namespace Kt7Util
