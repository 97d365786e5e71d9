// A plug-in whose object is no math extension.
#include "common/dynamicobject.h"
#include "tests/ktmath/plugins/plugincensus.h"

namespace {

// Reports to the census when the library unloads.
struct UnloadReport
{
    ~UnloadReport() { PluginCensus::unloaded("wrongtype"); }
} unloadReport;

// A plain DynamicObject that is not a MathExtension, reporting its creation and deletion to the
// census.
class NotAnExtension final : public DynamicObject
{
public:
    NotAnExtension()
        : DynamicObject(&destroy)
    {
        PluginCensus::created("wrongtype");
    }

    static void destroy(void* object)
    {
        PluginCensus::deleted("wrongtype");
        delete static_cast<DynamicObject*>(object);
    }
};

} // namespace

// Returns a new such object on each call, ignoring the arguments.
extern "C" DynamicObject* loadObject(const char*, int, void**)
{
    return new NotAnExtension;
}
