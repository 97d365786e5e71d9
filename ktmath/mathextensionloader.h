#ifndef KTMATH_MATHEXTENSIONLOADER_H
#define KTMATH_MATHEXTENSIONLOADER_H

#include <QList>
#include <QPair>
#include <QString>

#include "common/kt7errorinfo.h"

class DynamicLibrary;
class MathExtension;

// Loads the math-extension plug-ins named in the device settings and hands
// them out by name. Owns the libraries and their objects.
class MathExtensionLoader
{
public:
    MathExtensionLoader();
    ~MathExtensionLoader();

    MathExtensionLoader(const MathExtensionLoader&) = delete;
    MathExtensionLoader& operator=(const MathExtensionLoader&) = delete;

    // names: plug-in names separated by single blanks, each loaded from
    // "<folder>/lib<name>.so". Stops at the first failure; those loaded stay.
    bool init(const QString& names, bool enabled, const QString& folder);
    // An empty name gives true and no plug-in.
    bool getMathExtension(const QString& name, MathExtension** result);
    // Every object is freed through its library's deleter before the library closes.
    void clear();
    KT7ErrorInfo lastError() const { return m_error; }

    int count() const { return m_plugins.size(); }

private:
    bool load(const QString& name, const QString& folder);
    void setError(int number, const QString& text);

    QList<QPair<DynamicLibrary*, MathExtension*>> m_plugins;
    KT7ErrorInfo m_error;
};

#endif // KTMATH_MATHEXTENSIONLOADER_H
