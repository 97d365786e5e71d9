#include "common/systempath.h"

#include <QDir>

QString SystemPath::sysroot()
{
    return qEnvironmentVariable("KT7_SYSROOT");
}

QString SystemPath::resolve(const QString& path)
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
    return cleanRoot + QDir::cleanPath(path);
}
