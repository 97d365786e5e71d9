/*
 * Loads each plug-in library named in a blank-separated list, asks it for an object of that name,
 * and keeps the library and the object as a pair. getMathExtension later hands out the object
 * whose PluginName matches. init and the destructor both call clear first. Every failure records a
 * numbered error with the module id in m_error, which lastError reads.
 */
#include "ktmath/mathextensionloader.h"

#include "common/dynamiclibrary.h"
#include "common/dynamicloader.h"
#include "ktmath/ktmath_global.h"
#include "ktmath/mathextension.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

MathExtensionLoader::MathExtensionLoader()
    : m_error(QString::fromLatin1(KtMathGlobal::ModuleId()), 0, QString())
{
}

MathExtensionLoader::~MathExtensionLoader()
{
    clear();
}

bool MathExtensionLoader::init(const QString& names, bool enabled, const QString& folder)
{
    clear();
    if (!enabled)
        return true;
    // Empty parts from doubled or trailing blanks are kept and handed to load like any other name.
    const QStringList parts = names.split(QLatin1Char(' '), Qt::KeepEmptyParts);
    for (const QString& name : parts) {
        if (!load(name, folder))
            return false;
    }
    return true;
}

bool MathExtensionLoader::load(const QString& name, const QString& folder)
{
    const QString path = DynamicLoader::pluginPath(folder, name);
    // The name comes from settings and names a library to open: a name that
    // could leave the folder counts as a missing file and is never opened.
    if (!DynamicLoader::isValidPluginName(name) || !QFileInfo(path).isFile()) {
        setError(23, path);
        return false;
    }
    DynamicLibrary* library = DynamicLoader::loadObjectFile(QFile::encodeName(path).constData(), RTLD_NOW);
    if (!library) {
        setError(21, path);
        return false;
    }
    // The object must really be a MathExtension. Any other object is freed through deleteSelf and
    // its library deleted, so nothing from that plug-in stays loaded.
    DynamicObject* object = library->newObject(name.toUtf8().constData(), 0, nullptr);
    auto* extension = dynamic_cast<MathExtension*>(object);
    if (!extension) {
        if (object)
            object->deleteSelf();
        delete library;
        setError(22, name);
        return false;
    }
    qCritical().noquote() << "Plugin" << extension->PluginInfo() << extension->PluginInfoDetail();
    m_plugins.append(qMakePair(library, extension));
    return true;
}

bool MathExtensionLoader::getMathExtension(const QString& name, MathExtension** result)
{
    // The caller gets true but a null pointer, so it must check the pointer before use.
    if (name.isEmpty()) {
        *result = nullptr;
        qCritical().noquote() << "mathextensionloader" << "getMathExtension"
                              << "MathExtension name is empty. MathExtension is not executed";
        return true;
    }
    for (const auto& plugin : qAsConst(m_plugins)) {
        if (!plugin.second) {
            setError(24, QStringLiteral("Plugin ohne Namen gefunden, plugin ändern!"));
            continue;
        }
        const char* pluginName = plugin.second->PluginName();
        // The first loaded plug-in with a matching name wins; later duplicates are never handed
        // out.
        if (pluginName && QString::fromUtf8(pluginName) == name) {
            qInfo().noquote() << "mathextensionloader" << "getMathExtension" << "Plugin" << name
                              << "wird ausgeführt";
            *result = plugin.second;
            return true;
        }
    }
    // Error 25 when nothing matches; *result is left as the caller passed it.
    setError(25, QStringLiteral("Plugin %1 is not installed. Test can not be executed.").arg(name));
    return false;
}

void MathExtensionLoader::clear()
{
    // Each object goes before its library, since its deleter lives in the library's code.
    for (const auto& plugin : qAsConst(m_plugins)) {
        if (plugin.second)
            plugin.second->deleteSelf();
        delete plugin.first;
    }
    m_plugins.clear();
}

void MathExtensionLoader::setError(int number, const QString& text)
{
    m_error = KT7ErrorInfo(QString::fromLatin1(KtMathGlobal::ModuleId()), number, text);
}
