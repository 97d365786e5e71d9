/*
 * Registers the SYStem group on a dispatcher. First come the identity, lighting, sensor and
 * settings groups, then handlers for the state, the run counter, the start and cancel of a
 * measurement, the stored method list, deleting all methods, the last error and a screenshot. Each
 * handler looks its service up through ScpiContextParts at every call and returns false when the
 * service is missing. The handlers registered with the status or always-ok form write no answer
 * text.
 */
#include "scpicom/scpisystemcommands.h"

#include <QList>
#include <QStringList>

#include "common/contextbase.h"
#include "common/instrumentrunnumber.h"
#include "common/instrumentstatus.h"
#include "common/kt7errorinfo.h"
#include "common/measurementworkflowbase.h"
#include "common/servicecollectionbase.h"
#include "datahandling/database/databasemethod.h"
#include "scpicom/scpicontextparts.h"
#include "scpicom/scpiidentitycommands.h"
#include "scpicom/scpilightingcommands.h"
#include "scpicom/scpisensorcommands.h"
#include "scpicom/scpisettingsaccess.h"

namespace {

using Form = ScpiCom::AnswerForm;
using Parts = ScpiContextParts;

// The ids from 28 to 38 in between belong to the settings and sensor groups registered first on
// the same dispatcher.
enum : unsigned {
    State = 3,
    Runs = 4,
    MeasureStart = 5,
    MeasureCancel = 6,
    MethodList = 7,
    MethodDeleteAll = 8,
    LastError = 27,
    Screen = 39
};

bool state(ScpiCom&, const ScpiCommand&, QString& text)
{
    // A fresh InstrumentStatus computes the state at each call, and it is sent as its integer
    // value.
    text = QString::number(int(InstrumentStatus().convertStates()));
    return true;
}

bool runs(ScpiCom& scpi, const ScpiCommand&, QString& text)
{
    ServiceCollectionBase* services = Parts::services(scpi);
    const InstrumentRunnumber* counter = services ? services->runnumber() : nullptr;
    // A negative counter is refused rather than answered, as is a missing service or counter.
    if (!counter || counter->runnumber() < 0)
        return false;
    text = QString::number(counter->runnumber());
    return true;
}

// Always measures the method under edit, never the one a caller passed in.
bool measureStart(ScpiCom& scpi, const ScpiCommand& command, QString&)
{
    MeasurementWorkflowBase* workflow = Parts::workflow(scpi);
    // The first parameter is required; it is passed to startMeasurement as an integer.
    if (command.parameters.isEmpty() || !workflow)
        return false;
    if (!workflow->startMeasurement(&scpi.methodUnderEdit(), Parts::integer(command, 0)))
        return false;
    // Remote control is flagged with 1 only after the workflow accepted the start; a refused start
    // leaves it unchanged.
    scpi.context()->onRemoteControlChanged(1);
    return true;
}

bool measureCancel(ScpiCom& scpi, const ScpiCommand&, QString&)
{
    // The command answers true even without a workflow, so a cancel never fails.
    if (MeasurementWorkflowBase* workflow = Parts::workflow(scpi))
        workflow->stopMeasurement();
    return true;
}

DataBaseMethod* methods(ScpiCom& scpi)
{
    ServiceCollectionBase* services = Parts::services(scpi);
    return services ? services->databaseMethod() : nullptr;
}

// name:lot:product of every stored method, entries separated by ";".
bool methodList(ScpiCom& scpi, const ScpiCommand&, QString& text)
{
    DataBaseMethod* database = methods(scpi);
    QList<QStringList> infos;
    // A database that cannot list leaves the text unset and fails; an empty list answers with
    // empty text.
    if (!database || !database->listOfMethodInfos(infos))
        return false;
    QStringList entries;
    entries.reserve(infos.size());
    for (const QStringList& info : infos)
        entries << info.join(QLatin1Char(':'));
    text = entries.join(QLatin1Char(';'));
    return true;
}

bool methodDeleteAll(ScpiCom& scpi, const ScpiCommand&, QString&)
{
    DataBaseMethod* database = methods(scpi);
    return database && database->deleteAllMethodsFromDb();
}

bool lastError(ScpiCom& scpi, const ScpiCommand&, QString& text)
{
    const ServiceCollectionBase* services = Parts::services(scpi);
    // A context is required as well, although only the services are read.
    if (!scpi.context() || !services || !services->lastError())
        return false;
    text = services->lastError()->errorMessage();
    return true;
}

// The screen controller saves the picture; the answer does not wait for it.
bool screen(ScpiCom& scpi, const ScpiCommand& command, QString&)
{
    if (ServiceCollectionBase* services = Parts::services(scpi))
        emit services->snapShot(command.parameters.value(0));
    return true;
}

} // namespace

void ScpiSystemCommands::registerOn(ScpiCom& scpi)
{
    // The other groups are registered before this group's own handlers.
    ScpiIdentityCommands::registerOn(scpi);
    ScpiLightingCommands::registerOn(scpi);
    ScpiSensorCommands::registerOn(scpi);
    ScpiSettingsAccess::registerOn(scpi);
    Parts::add(scpi, State, Form::Prefixed, state);
    Parts::add(scpi, Runs, Form::Prefixed, runs);
    Parts::add(scpi, MeasureStart, Form::Status, measureStart);
    Parts::add(scpi, MeasureCancel, Form::Status, measureCancel);
    Parts::add(scpi, MethodList, Form::Prefixed, methodList);
    Parts::add(scpi, MethodDeleteAll, Form::Status, methodDeleteAll);
    Parts::add(scpi, LastError, Form::Prefixed, lastError);
    Parts::add(scpi, Screen, Form::AlwaysOk, screen);
}
