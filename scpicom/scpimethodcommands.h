#ifndef SCPICOM_SCPIMETHODCOMMANDS_H
#define SCPICOM_SCPIMETHODCOMMANDS_H

class ScpiCom;

// The METHod group of the command set: builds, reads, loads, stores and
// deletes the dispatcher's active method.
class ScpiMethodCommands
{
public:
    // Registers the operations of indexes 46 to 80 on the dispatcher, which
    // must outlive them.
    static void registerOn(ScpiCom& scpi);
};

#endif // SCPICOM_SCPIMETHODCOMMANDS_H
