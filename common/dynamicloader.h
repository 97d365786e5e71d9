#ifndef DYNAMICLOADER_H
#define DYNAMICLOADER_H

#include <QString>

class DynamicLibrary;

// Opens plug-in libraries.
class DynamicLoader
{
public:
    // The library at path (dlopen flags, e.g. RTLD_NOW), or null with one critical line.
    static DynamicLibrary* loadObjectFile(const char* path, int flags);

    // The plug-in "<folder>/lib<name>.so". The name comes from settings, so it
    // must be a plain name and the folder an existing folder; otherwise null.
    static DynamicLibrary* loadPlugin(const QString& folder, const QString& name, int flags);

    static bool isValidPluginName(const QString& name);
    static bool isValidPluginFolder(const QString& folder);
    static QString pluginPath(const QString& folder, const QString& name);
};

#endif // DYNAMICLOADER_H
