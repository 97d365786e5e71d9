#ifndef SCPICOM_SCPILIGHTINGCOMMANDS_H
#define SCPICOM_SCPILIGHTINGCOMMANDS_H

class ScpiCom;

// Direct control of the LED lighting over SCPI: the on-value of one colour
// of one group, switching on and off, and the stored lighting profiles.
class ScpiLightingCommands
{
public:
    static void registerOn(ScpiCom& scpi);
};

#endif // SCPICOM_SCPILIGHTINGCOMMANDS_H
