/*
 * Opens plug-in libraries with dlopen and wraps each handle in a new DynamicLibrary that the
 * caller owns. loadPlugin checks the name and the folder, builds folder/lib<name>.so and opens it
 * through loadObjectFile. loadObjectFile opens any path it is given, logs dlerror on failure and
 * returns null.
 */
#include "common/dynamicloader.h"

#include "common/dynamiclibrary.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <dlfcn.h>

DynamicLibrary* DynamicLoader::loadObjectFile(const char* path, int flags)
{
    void* handle = dlopen(path, flags);
    if (!handle) {
        const char* error = dlerror();
        qCritical().noquote() << __FILE__ << __LINE__ << Q_FUNC_INFO << "Dynamic loader failed loading"
                              << path << (error ? error : "");
        return nullptr;
    }
    return new DynamicLibrary(handle);
}

DynamicLibrary* DynamicLoader::loadPlugin(const QString& folder, const QString& name, int flags)
{
    if (!isValidPluginName(name)) {
        qCritical() << __FILE__ << __LINE__ << Q_FUNC_INFO << "Plug-in name refused:" << name;
        return nullptr;
    }
    if (!isValidPluginFolder(folder)) {
        qCritical() << __FILE__ << __LINE__ << Q_FUNC_INFO << "Plug-in folder refused:" << folder;
        return nullptr;
    }
    return loadObjectFile(QFile::encodeName(pluginPath(folder, name)).constData(), flags);
}

bool DynamicLoader::isValidPluginName(const QString& name)
{
    // \A and \z anchor the whole string, so a trailing newline cannot slip past. "camera_2"
    // passes, while "cam.so" and "../x" fail.
    static const QRegularExpression pattern(QStringLiteral("\\A[A-Za-z0-9_]+\\z"));
    return pattern.match(name).hasMatch();
}

bool DynamicLoader::isValidPluginFolder(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    for (const QChar c : folder) {
        if (c.category() == QChar::Other_Control)
            return false;
    }
    // Only whole ".." segments are refused: "a/../b" fails, while "a/..b" passes.
    if (folder.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return false;
    // The folder must exist as a directory at the time of the check.
    return QFileInfo(folder).isDir();
}

QString DynamicLoader::pluginPath(const QString& folder, const QString& name)
{
    // Example: folder "plugins" and name "cam" give "plugins/libcam.so".
    return QStringLiteral("%1/lib%2.so").arg(folder, name);
}
