#ifndef KT7TEST_TESTEXTENSION_H
#define KT7TEST_TESTEXTENSION_H

#include "common/dynamicobject.h"

// A plug-in class of the program, as the math extensions are: defined in the
// program (its type information lives there), derived from inside a plug-in.
class TestExtension : public DynamicObject
{
public:
    explicit TestExtension(Deleter deleter);
    ~TestExtension() override;

    virtual int argumentCount() const = 0;
    virtual void** arguments() const = 0;
    // Not pure: the plug-in binds to the program's code for it.
    virtual const char* kind() const;

    // The plug-ins' deleters report each address they free.
    static void recordDeletion(void* address);
    static void* lastDeleted();
    static int deletions();
};

#endif // KT7TEST_TESTEXTENSION_H
