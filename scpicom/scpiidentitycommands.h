#ifndef SCPICOM_SCPIIDENTITYCOMMANDS_H
#define SCPICOM_SCPIIDENTITYCOMMANDS_H

class ScpiCom;

// The instrument's identity, type, resolution and clock over SCPI: version,
// serial number, name, id, Linux version, type, resolution and time.
class ScpiIdentityCommands
{
public:
    static void registerOn(ScpiCom& scpi);
};

#endif // SCPICOM_SCPIIDENTITYCOMMANDS_H
