#ifndef SCPICOM_SCPISETTINGSACCESS_H
#define SCPICOM_SCPISETTINGSACCESS_H

class ScpiCom;

// Reading and writing a settings value over SCPI by object and Qt property
// name. Only declared properties are reached: values kept without a
// property (passwords, pass phrases, the update key's path) stay out of reach.
class ScpiSettingsAccess
{
public:
    static void registerOn(ScpiCom& scpi);
};

#endif // SCPICOM_SCPISETTINGSACCESS_H
