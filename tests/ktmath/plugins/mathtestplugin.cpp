// A math extension that doubles the BC ratio of "T" and overwrites the method
// result. Built twice, with tags "main" and "twin", both under one plug-in name.
#include "ktmath/mathextension.h"
#include "tests/ktmath/plugins/plugincensus.h"

#ifndef KT7_PLUGIN_TAG
// Tag used when the build defines none; the census records every event under it, which tells the
// two builds apart.
#define KT7_PLUGIN_TAG "main"
#endif

namespace {

// A global whose destructor runs when the library is unloaded and reports that to the census.
struct UnloadReport
{
    ~UnloadReport() { PluginCensus::unloaded(KT7_PLUGIN_TAG); }
} unloadReport;

class DoublingExtension final : public MathExtension
{
public:
    DoublingExtension()
        : MathExtension(&destroy, "kt7mathtest")
    {
        PluginCensus::created(KT7_PLUGIN_TAG);
    }

    // Passed to MathExtension as the deleter; it records the deletion under this build's tag and
    // deletes through a DynamicObject pointer.
    static void destroy(void* object)
    {
        PluginCensus::deleted(KT7_PLUGIN_TAG);
        delete static_cast<DynamicObject*>(object);
    }

    void ReservedOperation() override {}
    const char* PluginInfo() override { return "kt7mathtest"; }
    const char* PluginInfoDetail() override { return KT7_PLUGIN_TAG; }

    // Reads the BC ratio of "T" at index 0 and writes twice its value back with the other fields
    // unchanged; it returns 1 if the read or the write fails.
    int ExecuteRatioBC() override
    {
        PluginCensus::hook(KT7_PLUGIN_TAG, "BC");
        double value = 0.0;
        bool valid = false;
        QString unit;
        int state = 0;
        int format = 0;
        if (!ReadResultRatioBC(QStringLiteral("T"), 0, value, valid, unit, state, format))
            return 1;
        return WriteResultRatioBC(QStringLiteral("T"), 0, 2 * value, valid, unit, state, format) ? 0 : 1;
    }

    int ExecuteRatioAC() override
    {
        PluginCensus::hook(KT7_PLUGIN_TAG, "AC");
        return 0;
    }

    // Overwrites the matrix evaluation result with the fixed text PLUGIN.
    int ExecuteEvalMatrix() override
    {
        PluginCensus::hook(KT7_PLUGIN_TAG, "matrix");
        QString result = QStringLiteral("PLUGIN");
        return WriteResultEvalMatrix(result) ? 0 : 1;
    }
};

} // namespace

// Ignores its arguments and returns a new extension on each call.
extern "C" DynamicObject* loadObject(const char*, int, void**)
{
    return new DoublingExtension;
}
