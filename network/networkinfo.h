#ifndef NETWORKINFO_H
#define NETWORKINFO_H

// Identity of the network module: the studio link and the host link.
class NetworkInfo
{
public:
    static const char* ModuleId();
    static const char* Version();
};

#endif // NETWORKINFO_H
