#ifndef SERVICECOLLECTIONGLOBAL_H
#define SERVICECOLLECTIONGLOBAL_H

// Identity of the service collection's module.
class ServiceCollectionGlobal
{
public:
    static const char* ModuleId();
    static const char* Version();
};

#endif // SERVICECOLLECTIONGLOBAL_H
