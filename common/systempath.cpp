#include "common/systempath.h"

#include <QDir>

QString Kt7Util::SystemPath::sysroot()
{
    return qEnvironmentVariable("KT7_SYSROOT");
}

QString Kt7Util::SystemPath::resolve(const QString& path)
{
    const QString root = sysroot();
    if (root.isEmpty() || !QDir::isAbsolutePath(path))
        return path;
    // Already resolved paths stay as they are, so resolving twice is harmless.
    const QString cleanRoot = QDir::cleanPath(root);
    if (cleanRoot == QLatin1String("/"))
        return path;
    if (path == cleanRoot || path.startsWith(cleanRoot + QLatin1Char('/')))
        return path;
    QString cleanPath = QDir::cleanPath(path);
    // ".." above "/" stays at "/", as the kernel treats it, so never above the root.
    while (cleanPath == QLatin1String("/..") || cleanPath.startsWith(QLatin1String("/../")))
        cleanPath = cleanPath.size() == 3 ? QStringLiteral("/") : cleanPath.mid(3);
    // A trailing separator marks a folder that callers append names to.
    const bool folder = path.endsWith(QLatin1Char('/')) && cleanPath != QLatin1String("/");
    return cleanRoot + cleanPath + (folder ? QStringLiteral("/") : QString());
}
