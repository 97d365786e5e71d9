#ifndef SCPICOM_SCPISENSORCOMMANDS_H
#define SCPICOM_SCPISENSORCOMMANDS_H

class ScpiCom;

// The board temperature sensor, the ambient sensor and the USB temperature
// dongle over SCPI.
class ScpiSensorCommands
{
public:
    static void registerOn(ScpiCom& scpi);
};

#endif // SCPICOM_SCPISENSORCOMMANDS_H
