#include "scpicom/scpisettingsaccess.h"

#include <QDebug>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QObject>

#include "common/guisettings.h"
#include "common/hardwaresettings.h"
#include "common/kt7settings.h"
#include "common/settings_lighting.h"
#include "common/settings_system.h"
#include "common/settingsdevice.h"
#include "common/settingsfilepath.h"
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
    const QVariant value = property.isEnumType() ? enumValue(property.enumerator(), text) : QVariant(text);
    const bool ok = value.isValid() && property.write(object, value);
    qDebug() << "set setting" << meta->className() << property.typeName() << name << text << ok;
    return ok;
}

} // namespace

void ScpiSettingsAccess::registerOn(ScpiCom& scpi)
{
    Parts::add(scpi, SettingQuery, Form::Prefixed, settingQuery);
    Parts::add(scpi, Setting, Form::Prefixed, setting);
}
