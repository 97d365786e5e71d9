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
    const QString cleanRoot = QDir::cleanPath(root);
    if (cleanRoot == QLatin1String("/"))
        return path;
    // Cleaned before the prefix test: "<root>/../../etc/shadow" must not pass as under the root.
    QString cleanPath = QDir::cleanPath(path);
    // A trailing separator marks a folder that callers append names to.
    const QString folder = path.endsWith(QLatin1Char('/')) && cleanPath != QLatin1String("/")
                               ? QStringLiteral("/")
                               : QString();
    // Already resolved paths stay under the root, so resolving twice is harmless.
    if (cleanPath == cleanRoot || cleanPath.startsWith(cleanRoot + QLatin1Char('/')))
        return cleanPath + folder;
    // ".." above "/" stays at "/", as the kernel treats it, so never above the root.
    while (cleanPath == QLatin1String("/..") || cleanPath.startsWith(QLatin1String("/../")))
        cleanPath = cleanPath.size() == 3 ? QStringLiteral("/") : cleanPath.mid(3);
    return cleanRoot + cleanPath + folder;
}
