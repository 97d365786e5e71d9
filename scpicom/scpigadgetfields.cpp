/*
 * Looks up gadget properties through Qt's meta-object system by case-insensitive name, scanning
 * only the properties the gadget's own class declares.
 */
#include "scpicom/scpigadgetfields.h"

#include <QByteArray>
#include <QMetaObject>
#include <QMetaProperty>

QVariant ScpiGadgetFields::value(const QMetaObject& meta, const void* gadget, const char* name)
{
    // Starting at propertyOffset skips inherited properties, and the first case-insensitive match
    // wins.
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        if (qstricmp(property.name(), name) == 0)
            return property.readOnGadget(gadget);
    }
    return QVariant();
}

QStringList ScpiGadgetFields::texts(const QMetaObject& meta, const void* gadget,
                                    std::initializer_list<const char*> names)
{
    QStringList out;
    out.reserve(int(names.size()));
    for (const char* name : names)
        out << value(meta, gadget, name).toString();
    return out;
}
