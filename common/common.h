#ifndef COMMON_H
#define COMMON_H

// Identity of the common component.
class Common
{
public:
    static const char* ModuleId();
    static const char* Version();
};

#endif // COMMON_H
