#include "scpicom/scpisettingsaccess.h"

#include <algorithm>
#include <iterator>

#include <QDebug>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QObject>

#include "common/dateformat.h"
#include "common/guisettings.h"
#include "common/hardwaresettings.h"
#include "common/kt7settings.h"
#include "common/settings_lighting.h"
#include "common/settings_system.h"
#include "common/settingsdevice.h"
#include "common/settingsrange.h"
#include "common/settingswritewatch.h"
#include "scpicom/scpicontextparts.h"

namespace {

using Form = ScpiCom::AnswerForm;
using Parts = ScpiContextParts;

enum : unsigned { SettingQuery = 28, Setting = 29 };

// The settings object the name selects (case-sensitive), or null.
QObject* settingsObject(ScpiCom& scpi, const QString& name)
{
    KT7Settings* settings = Parts::settings(scpi);
    if (!settings)
        return nullptr;
    if (name == QLatin1String("system"))
        return settings->settingsSystem();
    if (name == QLatin1String("filepath"))
        return settings->settingsFilePath();
    if (name == QLatin1String("device"))
        return settings->settingsDevice();
    if (name == QLatin1String("gui"))
        return settings->guiSettings();
    if (name == QLatin1String("lighting"))
        return settings->hardwareSettings() ? settings->hardwareSettings()->settingsLighting() : nullptr;
    return nullptr;
}

// An enumeration takes one of its keys or values only; anything else would
// be stored as a state the program does not know.
QVariant enumValue(const QMetaEnum& enumerator, const QString& text)
{
    bool number = false;
    const int value = text.toInt(&number);
    if (number)
        return enumerator.valueToKey(value) ? QVariant(value) : QVariant();
    bool known = false;
    const int keyValue = enumerator.keyToValue(text.toUtf8().constData(), &known);
    return known ? QVariant(keyValue) : QVariant();
}

struct Key
{
    const char* object;
    const char* property;
};

// What a client may never write: these grant access or weaken it (sign-in,
// automatic log-off, the remote shell, the studio link, export encryption),
// or name the signed-in user.
const Key kRefusedKeys[] = {
    {"gui", "CurrentRole"},        {"gui", "CurrentUser"},
    {"gui", "UacActive"},          {"gui", "UserLogOutMode"},
    {"gui", "SshServiceDisabled"}, {"gui", "StudioCommunicationDisabled"},
    {"device", "encryptionActive"}, {"device", "defaultAdminPassword"},
};

// Keys whose value becomes the path of a file or folder the program reads or
// writes, besides every key of the "filepath" object: a client could name any
// other file of the instrument with them, so none is written remotely.
const Key kPathKeys[] = {
    {"device", "filePath"},         {"device", "methodPath"},           {"device", "resultPath"},
    {"device", "languagePath"},     {"device", "path"},                 {"system", "filePath"},
    {"system", "brightnessFilePath"}, {"system", "staticIpFilePath"},   {"system", "dhcpFilePath"},
    {"system", "connectSSLCertificatePath"},
};

// The instrument's identity: written once, when the instrument is set up. An
// empty serial number would lift the screen's SSH and studio-link switches.
const Key kIdentityKeys[] = {
    {"device", "serialNo"},
    {"device", "deviceId"},
};

bool listed(const Key* begin, const Key* end, const QString& object, const QByteArray& name)
{
    return std::any_of(begin, end, [&](const Key& key) {
        return object == QLatin1String(key.object) && name == key.property;
    });
}

bool isPath(const QString& object, const QByteArray& name)
{
    return object == QLatin1String("filepath") || listed(std::begin(kPathKeys), std::end(kPathKeys), object, name);
}

// Why a client's write of the value is refused; empty when it is not.
QString refusal(ScpiCom& scpi, const QString& object, const QByteArray& name, const QString& text)
{
    if (listed(std::begin(kRefusedKeys), std::end(kRefusedKeys), object, name))
        return QStringLiteral("is not written remotely");
    if (isPath(object, name))
        return QStringLiteral("paths are not written remotely");
    if (listed(std::begin(kIdentityKeys), std::end(kIdentityKeys), object, name)) {
        const QObject* settings = settingsObject(scpi, object);
        if (!settings || !settings->property(name.constData()).toString().isEmpty())
            return QStringLiteral("is set already");
    }
    if (text.size() > Parts::maxTextLength)
        return QStringLiteral("value too long");
    // The format is copied into every date shown and exported.
    if (object == QLatin1String("gui") && name == "DateFormat" && !Kt7Util::DateFormat::isValid(text))
        return QStringLiteral("no date format");
    const QString range = Kt7Util::SettingsRange::remoteRefusal(settingsObject(scpi, object), object, name, text);
    if (!range.isEmpty())
        return range;
    return QString();
}

bool settingQuery(ScpiCom& scpi, const ScpiCommand& command, QString& text)
{
    const QObject* object = settingsObject(scpi, command.parameters.value(0));
    if (!object)
        return false;
    const QByteArray name = command.parameters.value(2).toUtf8();
    const QVariant value = object->property(name.constData());
    text = value.toString();
    qDebug() << "get setting" << object->metaObject()->className() << value.typeName() << name << text;
    return true;
}

bool setting(ScpiCom& scpi, const ScpiCommand& command, QString&)
{
    QObject* object = settingsObject(scpi, command.parameters.value(0));
    if (!object)
        return false;
    const QByteArray name = command.parameters.value(2).toUtf8();
    const QMetaObject* meta = object->metaObject();
    const int index = meta->indexOfProperty(name.constData());
    if (index < 0 || !meta->property(index).isWritable()) {
        qDebug() << "set setting" << meta->className() << name << "is no writable property";
        return false;
    }
    const QMetaProperty property = meta->property(index);
    const QString text = command.parameters.value(3);
    const QString refused = refusal(scpi, command.parameters.value(0), name, text);
    if (!refused.isEmpty()) {
        qWarning() << "set setting" << meta->className() << name << "refused:" << refused;
        return false;
    }
    const QVariant value = property.isEnumType() ? enumValue(property.enumerator(), text) : QVariant(text);
    // The property write answers true whatever the setter's save did.
    const Kt7Util::SettingsWriteWatch watch;
    const bool ok = value.isValid() && property.write(object, value) && !watch.failed();
    qDebug() << "set setting" << meta->className() << property.typeName() << name << text << ok;
    return ok;
}

} // namespace

QString ScpiSettingsAccess::writeRefusal(ScpiCom& scpi, const QString& object, const QByteArray& property,
                                        const QString& text)
{
    return refusal(scpi, object, property, text);
}

void ScpiSettingsAccess::registerOn(ScpiCom& scpi)
{
    Parts::add(scpi, SettingQuery, Form::Prefixed, settingQuery);
    Parts::add(scpi, Setting, Form::Prefixed, setting);
}
