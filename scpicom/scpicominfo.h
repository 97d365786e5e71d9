#ifndef SCPICOM_SCPICOMINFO_H
#define SCPICOM_SCPICOMINFO_H

#include <QString>

// Identity of the SCPI module in error records and notifications.
class ScpiComInfo
{
public:
    static const char* ModuleId();
    static QString Version();
};

#endif // SCPICOM_SCPICOMINFO_H
