#ifndef SCPICOM_SCPISYSTEMCOMMANDS_H
#define SCPICOM_SCPISYSTEMCOMMANDS_H

class ScpiCom;

// The SYStem commands: the instrument's state, run counter, remote
// measurement, stored methods, last error and screenshot here; identity,
// lighting, sensors and settings access in classes of their own.
class ScpiSystemCommands
{
public:
    static void registerOn(ScpiCom& scpi);
};

#endif // SCPICOM_SCPISYSTEMCOMMANDS_H
