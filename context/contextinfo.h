#ifndef CONTEXTINFO_H
#define CONTEXTINFO_H

#include <QString>

// Identity of the application context in error records; the host link
// shares it.
class ContextInfo
{
public:
    static const char* ModuleId();
    static QString Version();
};

#endif // CONTEXTINFO_H
