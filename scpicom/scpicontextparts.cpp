/*
 * Registers handlers on a dispatcher and walks its context down to the services, settings, device,
 * system and workflow parts, stopping with null at the first missing link. It also reads command
 * parameters as integers or as bounded texts. Each handler gets the dispatcher back on every call,
 * so it can reach these parts through the same helpers.
 */
#include "scpicom/scpicontextparts.h"

#include <QDebug>

#include "common/businesslogiccollectionbase.h"
#include "common/contextbase.h"
#include "common/kt7settings.h"
#include "common/servicecollectionbase.h"

void ScpiContextParts::add(ScpiCom& scpi, unsigned index, ScpiCom::AnswerForm form, Handler handler)
{
    // The operation is stored inside this same non-copyable dispatcher, so the captured address
    // stays valid as long as the operation can run.
    ScpiCom* owner = &scpi;
    scpi.setOperation(index, form, [owner, handler](const ScpiCommand& command, QString& text) {
        return handler(*owner, command, text);
    });
}

ServiceCollectionBase* ScpiContextParts::services(const ScpiCom& scpi)
{
    return scpi.context() ? scpi.context()->services() : nullptr;
}

KT7Settings* ScpiContextParts::settings(const ScpiCom& scpi)
{
    ServiceCollectionBase* collection = services(scpi);
    return collection ? collection->settings() : nullptr;
}

SettingsDevice* ScpiContextParts::device(const ScpiCom& scpi)
{
    KT7Settings* root = settings(scpi);
    return root ? root->settingsDevice() : nullptr;
}

SettingsSystem* ScpiContextParts::system(const ScpiCom& scpi)
{
    KT7Settings* root = settings(scpi);
    return root ? root->settingsSystem() : nullptr;
}

MeasurementWorkflowBase* ScpiContextParts::workflow(const ScpiCom& scpi)
{
    BusinessLogicCollectionBase* logic = scpi.context() ? scpi.context()->businessLogic() : nullptr;
    return logic ? logic->measurementwf() : nullptr;
}

int ScpiContextParts::integer(const ScpiCommand& command, int position)
{
    // value() gives an empty text for a position past the end, and toInt of an empty or
    // non-integer text is 0; for example "2.5" yields 0.
    return command.parameters.value(position).toInt();
}

bool ScpiContextParts::wholeNumber(const ScpiCommand& command, int position, int& value)
{
    if (position >= command.parameters.size())
        return false;
    bool ok = false;
    const int number = command.parameters.at(position).toInt(&ok);
    // On failure value is left untouched, so the caller's default survives.
    if (ok)
        value = number;
    return ok;
}

bool ScpiContextParts::shortText(const ScpiCommand& command, int position, QString& text)
{
    const QString parameter = command.parameters.value(position);
    // A refused text leaves text unchanged; an absent parameter reads as empty and is accepted.
    if (parameter.size() > maxTextLength) {
        qWarning().noquote() << "SCPI text of" << parameter.size() << "characters refused";
        return false;
    }
    text = parameter;
    return true;
}
