/*
 * Small file helpers for tests that check settings files on disk, reading INI text line by line
 * rather than through a settings class. settingsSaveMismatch builds on readTextFile and
 * iniValueOnDisk to compare a saved file with the text before and the expected changes.
 */
#include "tests/support/inifiletext.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace KT7Test {

bool writeTextFile(const QString& path, const QByteArray& content)
{
    // Creates any missing parent folders first; if that fails, false is returned before the file
    // is opened.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // QFile buffers: the write has only happened once the flush succeeded.
    return file.write(content) == content.size() && file.flush();
}

QByteArray readTextFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QMap<QString, QByteArray> configurationFiles(const QString& folder)
{
    QMap<QString, QByteArray> files;
    // Name filters match *.ini and *.cfg, hidden files included, recursing into subfolders; the
    // map's keys are the paths the iterator returns.
    QDirIterator it(folder, {QStringLiteral("*.ini"), QStringLiteral("*.cfg")}, QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(path, readTextFile(path));
    }
    return files;
}

QByteArray iniValueOnDisk(const QString& path, const QString& key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    // A key without a slash is looked up in section General: "Camera/gain" gives section Camera
    // and name gain, while "gain" gives General and gain.
    const int slash = key.indexOf(QLatin1Char('/'));
    const QByteArray section = slash < 0 ? QByteArray("General") : key.left(slash).toUtf8();
    const QByteArray name = (slash < 0 ? key : key.mid(slash + 1)).toUtf8();
    QByteArray current;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        // A bracketed line switches the current section; lines before the first header have an
        // empty current section, so they do not match General.
        if (line.startsWith('[') && line.endsWith(']')) {
            current = line.mid(1, line.size() - 2);
            continue;
        }
        const int equals = line.indexOf('=');
        if (current == section && equals > 0 && line.left(equals).trimmed() == name) {
            const QByteArray value = line.mid(equals + 1).trimmed();
            // A present key with an empty value is not a missing key.
            return value.isNull() ? QByteArray("") : value;
        }
    }
    return QByteArray();
}

QString settingsSaveMismatch(const QString& path, const QByteArray& before,
                             const QMap<QString, QByteArray>& changes, bool saved)
{
    const QByteArray after = readTextFile(path);
    if (!saved) {
        return after == before ? QString()
                               : QStringLiteral("a failed save left %1 bytes of %2").arg(after.size()).arg(before.size());
    }
    if (!after.endsWith('\n'))
        return QStringLiteral("the saved file of %1 bytes ends inside a line").arg(after.size());
    QMap<QString, QByteArray> expected;
    QByteArray section("General");
    // Expected values come from before's lines, untrimmed, each key=value filed under its last
    // section header as "Section/key"; changes then overwrite them, a null change meaning the key
    // must be absent.
    for (const QByteArray& line : before.split('\n')) {
        const int equals = line.indexOf('=');
        if (line.startsWith('['))
            section = line.mid(1, line.size() - 2);
        else if (equals > 0)
            expected.insert(QString::fromUtf8(section + '/' + line.left(equals)), line.mid(equals + 1));
    }
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        expected.insert(it.key(), it.value());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const QByteArray onDisk = iniValueOnDisk(path, it.key());
        // QByteArray equality treats null and empty alike, so isNull is compared too: an empty
        // value on disk does not pass for a missing key, nor the reverse.
        if (onDisk != it.value() || onDisk.isNull() != it.value().isNull())
            return QStringLiteral("the saved file of %1 bytes has %2 as \"%3\", not \"%4\"")
                .arg(after.size())
                .arg(it.key(), QString::fromUtf8(onDisk), QString::fromUtf8(it.value()));
    }
    return QString();
}

} // namespace KT7Test
