#include "tests/support/inifiletext.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace KT7Test {

bool writeTextFile(const QString& path, const QByteArray& content)
{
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
    const int slash = key.indexOf(QLatin1Char('/'));
    const QByteArray section = slash < 0 ? QByteArray("General") : key.left(slash).toUtf8();
    const QByteArray name = (slash < 0 ? key : key.mid(slash + 1)).toUtf8();
    QByteArray current;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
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

} // namespace KT7Test
