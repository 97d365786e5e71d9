#ifndef DYNAMICOBJECT_H
#define DYNAMICOBJECT_H

// Base of every object a plug-in creates. The plug-in hands in its own
// deleter, so that an object made by the plug-in's code is also freed by it.
class DynamicObject
{
public:
    using Deleter = void (*)(void*);

    explicit DynamicObject(Deleter deleter);
    virtual ~DynamicObject();

    DynamicObject(const DynamicObject&) = delete;
    DynamicObject& operator=(const DynamicObject&) = delete;

    // Frees the object through the plug-in's deleter; the object is gone afterwards.
    void deleteSelf();

private:
    Deleter m_deleter;
};

// The one entry point every plug-in exports as extern "C" loadObject.
using LoadObjectFunction = DynamicObject* (*)(const char* name, int argc, void** argv);

#endif // DYNAMICOBJECT_H
