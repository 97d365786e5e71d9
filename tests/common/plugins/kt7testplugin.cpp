// A plug-in with the entry point. It links nothing of the program: the base
// classes are bound to the program's own when the library is opened.
#include "tests/common/plugins/testextension.h"

#include <cstring>

namespace {

class EchoExtension final : public TestExtension
{
public:
    EchoExtension(int argc, void** argv)
        : TestExtension(&destroy)
        , m_argc(argc)
        , m_argv(argv)
    {
    }

    int argumentCount() const override { return m_argc; }
    void** arguments() const override { return m_argv; }

    static void destroy(void* object)
    {
        TestExtension::recordDeletion(object);
        delete static_cast<DynamicObject*>(object);
    }

private:
    int m_argc;
    void** m_argv;
};

} // namespace

extern "C" DynamicObject* loadObject(const char* name, int argc, void** argv)
{
    if (!name || std::strcmp(name, "kt7testplugin") != 0)
        return nullptr;
    return new EchoExtension(argc, argv);
}
