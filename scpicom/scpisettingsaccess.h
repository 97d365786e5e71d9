#ifndef SCPICOM_SCPISETTINGSACCESS_H
#define SCPICOM_SCPISETTINGSACCESS_H

#include <QByteArray>
#include <QString>

class ScpiCom;

// Reading and writing a settings value over SCPI by object and Qt property
// name. Only declared properties are reached: values kept without a
// property (passwords, pass phrases, the update key's path) stay out of reach.
class ScpiSettingsAccess
{
public:
    static void registerOn(ScpiCom& scpi);
    // Why a client's write of the text into the property of the settings
    // object is refused; empty when it may write it. Every command that
    // writes a settings value asks here.
    static QString writeRefusal(ScpiCom& scpi, const QString& object, const QByteArray& property,
                                const QString& text);
};

#endif // SCPICOM_SCPISETTINGSACCESS_H
