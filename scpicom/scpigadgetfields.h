#ifndef SCPICOM_SCPIGADGETFIELDS_H
#define SCPICOM_SCPIGADGETFIELDS_H

#include <initializer_list>

#include <QStringList>
#include <QVariant>

struct QMetaObject;

// Reads properties of a gadget by name, without regard to letter case; a
// name that no property of the gadget's own carries reads as invalid.
class ScpiGadgetFields
{
public:
    static QVariant value(const QMetaObject& meta, const void* gadget, const char* name);
    // The texts of the named properties, in the order given; missing ones empty.
    static QStringList texts(const QMetaObject& meta, const void* gadget, std::initializer_list<const char*> names);

    template<typename Gadget>
    static QStringList texts(const Gadget& gadget, std::initializer_list<const char*> names)
    {
        return texts(Gadget::staticMetaObject, &gadget, names);
    }
};

#endif // SCPICOM_SCPIGADGETFIELDS_H
