#ifndef DYNAMICLIBRARY_H
#define DYNAMICLIBRARY_H

class DynamicObject;

// One open plug-in library. Made by DynamicLoader; deleting it closes the
// library, so every object the library made must be freed (deleteSelf) first.
class DynamicLibrary
{
public:
    explicit DynamicLibrary(void* handle);
    ~DynamicLibrary();

    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // A new object from the plug-in's loadObject, or null.
    DynamicObject* newObject(const char* name, int argc, void** argv);

private:
    void* m_handle;
};

#endif // DYNAMICLIBRARY_H
