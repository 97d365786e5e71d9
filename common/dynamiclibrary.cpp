/*
 * Wraps one dlopen handle. The destructor logs and then dlcloses the handle, and newObject looks
 * up the loadObject symbol and calls it with the given name and arguments.
 */
#include "common/dynamiclibrary.h"

#include "common/dynamicobject.h"

#include <QDebug>

#include <dlfcn.h>

DynamicLibrary::DynamicLibrary(void* handle)
    : m_handle(handle)
{
}

DynamicLibrary::~DynamicLibrary()
{
    // Every unload is logged, so a crash after it points at an object that outlived its code.
    qCritical() << __FILE__ << __LINE__ << Q_FUNC_INFO;
    if (m_handle)
        dlclose(m_handle);
}

DynamicObject* DynamicLibrary::newObject(const char* name, int argc, void** argv)
{
    if (!m_handle) {
        qCritical() << __FILE__ << __LINE__ << Q_FUNC_INFO << "no library handle";
        return nullptr;
    }
    // Clears any earlier error, so the dlerror after dlsym reports only this lookup.
    dlerror();
    void* symbol = dlsym(m_handle, "loadObject");
    if (!symbol) {
        const char* error = dlerror();
        // A symbol that is found but null also ends here; dlerror is then null and the fixed text
        // is logged.
        qCritical() << __FILE__ << __LINE__ << Q_FUNC_INFO << (error ? error : "loadObject is null");
        return nullptr;
    }
    const auto loadObject = reinterpret_cast<LoadObjectFunction>(symbol);
    return loadObject(name, argc, argv);
}
