/*
 * Registers the identity, type and clock operations on the dispatcher. Each enum value is the
 * operation index a command resolves to, and each function either fills the answer text or reports
 * success. Queries read from the device or system settings and answer in prefixed form, while
 * setters answer with a status only. Text writes go through a length check and a write watch, so a
 * value the settings do not store fails the command. Serial number and id also pass the settings'
 * own write refusal first. Every operation fails when its settings object is absent.
 */
#include "scpicom/scpiidentitycommands.h"

#include <QDebug>

#include "common/settings_system.h"
#include "common/settingsdevice.h"
#include "common/settingsrange.h"
#include "common/settingswritewatch.h"
#include "scpicom/scpicontextparts.h"
#include "scpicom/scpisettingsaccess.h"

namespace {

using Form = ScpiCom::AnswerForm;
using Parts = ScpiContextParts;

// The values are the dispatcher's operation indexes for these commands; changing a value registers
// the operation under another command.
enum : unsigned {
    Version = 0,
    SerialQuery = 1,
    Serial = 2,
    NameQuery = 9,
    Name = 10,
    IdQuery = 11,
    Id = 12,
    LinuxVersion = 13,
    TypeQuery = 14,
    Type = 15,
    Resolution = 16,
    TimeQuery = 17,
    Time = 18
};

// A device text read by the given getter.
template<QString (SettingsDevice::*Getter)() const>
bool readDevice(ScpiCom& scpi, const ScpiCommand&, QString& text)
{
    // Without device settings the command fails rather than answering an empty text.
    const SettingsDevice* device = Parts::device(scpi);
    if (!device)
        return false;
    text = (device->*Getter)();
    return true;
}

// The first parameter as it came, written by the given setter; a text
// past the length limit is refused, and so is one the settings did not store.
template<auto Setter>
bool writeDevice(ScpiCom& scpi, const ScpiCommand& command, QString&)
{
    SettingsDevice* device = Parts::device(scpi);
    QString text;
    // A missing device and a first parameter that shortText rejects both fail before anything is
    // written.
    if (!device || !Parts::shortText(command, 0, text))
        return false;
    // The watch spans only the setter call, so failed() reports whether that one write was stored.
    const Kt7Util::SettingsWriteWatch watch;
    (device->*Setter)(text);
    return !watch.failed();
}

// An identity text under the rules of a settings write of its property.
template<auto Setter>
bool writeIdentity(ScpiCom& scpi, const ScpiCommand& command, const char* property)
{
    // The refusal is judged on the raw first parameter. An empty result allows the write; any
    // other result is logged and fails the command.
    const QString refused = ScpiSettingsAccess::writeRefusal(scpi, QStringLiteral("device"), property,
                                                             command.parameters.value(0));
    if (!refused.isEmpty()) {
        qWarning() << "set" << property << "refused:" << refused;
        return false;
    }
    QString text;
    return writeDevice<Setter>(scpi, command, text);
}

bool setSerial(ScpiCom& scpi, const ScpiCommand& command, QString&)
{
    // The serial number is logged only after a successful write.
    const bool ok = writeIdentity<&SettingsDevice::setSerialNo>(scpi, command, "serialNo");
    if (ok)
        qDebug().noquote() << "set serial number: " + command.parameters.value(0);
    return ok;
}

bool setId(ScpiCom& scpi, const ScpiCommand& command, QString&)
{
    return writeIdentity<&SettingsDevice::setDeviceId>(scpi, command, "deviceId");
}

bool linuxVersion(ScpiCom& scpi, const ScpiCommand&, QString& text)
{
    const SettingsSystem* system = Parts::system(scpi);
    if (!system)
        return false;
    text = system->linuxVersion();
    return true;
}

bool typeQuery(ScpiCom& scpi, const ScpiCommand&, QString& text)
{
    const SettingsDevice* device = Parts::device(scpi);
    if (!device)
        return false;
    // The type is answered as a decimal number: type 3 answers "3".
    text = QString::number(device->deviceType());
    return true;
}

bool setType(ScpiCom& scpi, const ScpiCommand& command, QString&)
{
    SettingsDevice* device = Parts::device(scpi);
    int type = 0;
    // The text is parsed first, then the range refusal is checked on the parsed number's text ("7"
    // is checked as "7"). Any non-empty refusal fails before the setter runs.
    if (!device || !Parts::wholeNumber(command, 0, type)
        || !Kt7Util::SettingsRange::remoteRefusal(device, QStringLiteral("device"), "deviceType", QString::number(type))
                .isEmpty())
        return false;
    const Kt7Util::SettingsWriteWatch watch;
    device->setDeviceType(type);
    return !watch.failed();
}

bool timeQuery(ScpiCom& scpi, const ScpiCommand&, QString& text)
{
    SettingsSystem* system = Parts::system(scpi);
    if (!system)
        return false;
    text = system->currentTime();
    return true;
}

bool setTime(ScpiCom& scpi, const ScpiCommand& command, QString&)
{
    SettingsSystem* system = Parts::system(scpi);
    // The first parameter goes to the system unparsed, and a missing one arrives as an empty text.
    // The answer is whatever setCurrentTime reports.
    return system && system->setCurrentTime(command.parameters.value(0));
}

} // namespace

void ScpiIdentityCommands::registerOn(ScpiCom& scpi)
{
    // Queries answer with a prefixed text, setters with a status alone.
    Parts::add(scpi, Version, Form::Prefixed, readDevice<&SettingsDevice::iswVersion>);
    Parts::add(scpi, SerialQuery, Form::Prefixed, readDevice<&SettingsDevice::serialNo>);
    Parts::add(scpi, Serial, Form::Status, setSerial);
    Parts::add(scpi, NameQuery, Form::Prefixed, readDevice<&SettingsDevice::deviceName>);
    Parts::add(scpi, Name, Form::Status, writeDevice<&SettingsDevice::setDeviceName>);
    Parts::add(scpi, IdQuery, Form::Prefixed, readDevice<&SettingsDevice::deviceId>);
    Parts::add(scpi, Id, Form::Status, setId);
    Parts::add(scpi, LinuxVersion, Form::Prefixed, linuxVersion);
    Parts::add(scpi, TypeQuery, Form::Prefixed, typeQuery);
    Parts::add(scpi, Type, Form::Status, setType);
    Parts::add(scpi, Resolution, Form::Prefixed, readDevice<&SettingsDevice::resolution>);
    Parts::add(scpi, TimeQuery, Form::Prefixed, timeQuery);
    Parts::add(scpi, Time, Form::Status, setTime);
}
