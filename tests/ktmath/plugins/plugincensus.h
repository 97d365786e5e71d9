#ifndef KT7TEST_PLUGINCENSUS_H
#define KT7TEST_PLUGINCENSUS_H

#include <QStringList>

// What the test plug-ins did, in order: "created <tag>", "deleted <tag>",
// "<hook> <tag>", "unloaded <tag> live <n>". Defined in the test program,
// which exports it; the plug-ins bind to it when they are opened.
class PluginCensus
{
public:
    static void created(const char* tag);
    static void deleted(const char* tag);
    static void hook(const char* tag, const char* name);
    // Called when a library is closed, with the objects of that tag still alive.
    static void unloaded(const char* tag);

    static QStringList events();
    static int live(const QString& tag);
    static void reset();
};

#endif // KT7TEST_PLUGINCENSUS_H
