/*
 * Registers six result queries on the dispatcher, each answering with text built from run data. A
 * run comes either from the workflow's last run (run number 0) or from the result database, and is
 * viewed through CompleteResult. Fields are read by name with ScpiGadgetFields and joined with
 * ';'. Database and missing-data errors go into the dispatcher's error record and are emitted
 * through the services' error signal.
 */
#include "scpicom/scpiresultcommands.h"

#include <QList>

#include "common/global.h"
#include "common/measurementworkflowbase.h"
#include "common/servicecollectionbase.h"
#include "common/settingsdevice.h"
#include "datahandling/database/databaseresult.h"
#include "datahandling/model/completeresult.h"
#include "datahandling/model/rawdata.h"
#include "datahandling/model/runinfo.h"
#include "scpicom/scpicontextparts.h"
#include "scpicom/scpigadgetfields.h"

namespace {

using Form = ScpiCom::AnswerForm;
using Parts = ScpiContextParts;
using Fields = ScpiGadgetFields;

// The ids under which registerOn adds each handler.
enum : unsigned {
    MeasData = 40,
    RunList = 41,
    Complete = 42,
    ParameterCount = 43,
    PeakData = 44,
    ResultData = 45
};

const QLatin1Char separator(';');
// Used when there are no device settings or their resolution text is not a whole number.
constexpr int defaultResolution = 25;

void raise(ScpiCom& scpi, ServiceCollectionBase* services)
{
    const KT7ErrorInfo& error = scpi.lastError();
    // Emits whatever lastError holds; with no services, nothing is emitted.
    if (services)
        services->emitError(Global::ERRORTYPE, 0, error.moduleId(), error.number(), error.text());
}

void raiseDatabaseError(ScpiCom& scpi, ServiceCollectionBase* services, const DataBaseResult& database)
{
    // When the database reports no error, the record keeps its earlier content and that is what
    // gets emitted.
    if (const KT7ErrorInfo* error = database.lastError())
        *scpi.errorRecord() = *error;
    raise(scpi, services);
}

// The run the number selects, shown by view; false when it cannot be read.
bool loadRun(ScpiCom& scpi, const ScpiCommand& command, CompleteResult& view)
{
    int runNumber = 0;
    if (!Parts::wholeNumber(command, 0, runNumber))
        return false;
    ServiceCollectionBase* services = Parts::services(scpi);
    // Run number 0 means the workflow's last run. A missing workflow fails without an error; a
    // missing last run records DataNotAvailable and emits it.
    if (runNumber == 0) {
        const MeasurementWorkflowBase* workflow = Parts::workflow(scpi);
        if (!workflow)
            return false;
        const RunInfo* last = workflow->runInfo();
        if (!last) {
            scpi.errorTable().error(scpi.errorRecord(), ScpiComErrorMsgTable::DataNotAvailable);
            raise(scpi, services);
            return false;
        }
        return view.setRunInfo(last);
    }
    DataBaseResult* database = services ? services->databaseResult() : nullptr;
    if (!database)
        return false;
    RunInfo stored;
    if (!database->singleResultFromDb(stored, runNumber)) {
        raiseDatabaseError(scpi, services, *database);
        return false;
    }
    return view.setRunInfo(&stored);
}

// The parameter result at the 1-based position of the second parameter.
const CompleteResultParameter* chosenParameter(ScpiCom& scpi, const ScpiCommand& command, CompleteResult& view)
{
    int position = 0;
    // Both numbers are read before the run is loaded, so a non-numeric position never reaches the
    // database.
    if (!Parts::wholeNumber(command, 1, position) || !loadRun(scpi, command, view))
        return nullptr;
    // With three parameters, position 3 gives index 2, while 4 returns nullptr without any error
    // record.
    if (position < 1 || position > view.parameters.size())
        return nullptr;
    return &view.parameters.at(position - 1);
}

bool runList(ScpiCom& scpi, const ScpiCommand&, QString& text)
{
    ServiceCollectionBase* services = Parts::services(scpi);
    DataBaseResult* database = services ? services->databaseResult() : nullptr;
    if (!scpi.context() || !database) {
        scpi.errorTable().error(scpi.errorRecord(), ScpiComErrorMsgTable::ExecutionFailed,
                                QStringLiteral("runNumberList"), QStringLiteral("scpiresult"));
        return false;
    }
    QList<int> runs;
    if (!database->getRunnumberList(runs)) {
        raiseDatabaseError(scpi, services, *database);
        return false;
    }
    // Every run number is followed by ';', the last one too: runs 5 and 7 give "5;7;", and no runs
    // give an empty answer.
    text.clear();
    for (int run : runs)
        text += QString::number(run) + separator;
    return true;
}

bool complete(ScpiCom& scpi, const ScpiCommand& command, QString& text)
{
    CompleteResult view;
    if (!loadRun(scpi, command, view))
        return false;
    QStringList fields = Fields::texts(view, {"User", "RunNo", "Date", "TestName", "ProductID", "LotID",
                                              "ExpiryDate", "SampleID", "Result"});
    bool number = false;
    // RunNo is field 1; text that is not a whole number is answered as -1.
    const int runNo = fields.at(1).toInt(&number);
    fields[1] = QString::number(number ? runNo : -1);
    for (const CompleteResultParameter& parameter : view.parameters) {
        const QStringList result = Fields::texts(parameter, {"Result", "Report"});
        const QString report = result.at(1);
        // Report counts as set unless it is empty, "0" or "false" in any case. Only those
        // parameters append their Result, so the answer length varies from run to run.
        if (!report.isEmpty() && report != QLatin1String("0") && report.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0)
            fields << result.at(0);
    }
    text = fields.join(separator);
    return true;
}

bool parameterCount(ScpiCom& scpi, const ScpiCommand& command, QString& text)
{
    CompleteResult view;
    if (!loadRun(scpi, command, view))
        return false;
    // Counts every parameter, whether reported or not.
    text = QString::number(view.parameters.size());
    return true;
}

bool peakData(ScpiCom& scpi, const ScpiCommand& command, QString& text)
{
    CompleteResult view;
    const CompleteResultParameter* parameter = chosenParameter(scpi, command, view);
    if (!parameter)
        return false;
    text = Fields::texts(*parameter, {"PeakValueX", "PeakValueY", "PeakStartX", "PeakEndX", "PeakHeight",
                                      "PeakArea", "PeakResult", "PeakNoPeak"})
               .join(separator);
    return true;
}

bool resultData(ScpiCom& scpi, const ScpiCommand& command, QString& text)
{
    CompleteResult view;
    const CompleteResultParameter* parameter = chosenParameter(scpi, command, view);
    if (!parameter)
        return false;
    text += Fields::texts(*parameter, {"PeakResult", "PeakResultUnit", "RatioBCResult", "RatioBCResultUnit",
                                       "RatioBCResultOrg", "RatioBCResultUnitOrg", "ConcentrationResult",
                                       "ConcentrationResultUnit", "ConcentrationWithDilutionResult",
                                       "ConcentrationWithDilutionResultUnit", "RatioACResult", "RatioACResultUnit",
                                       "RatioACResultOrg", "RatioACResultUnitOrg", "Result", "ResultBinNo",
                                       "ErrorCode"})
                .join(separator);
    return true;
}

int resolution(ScpiCom& scpi)
{
    const SettingsDevice* device = Parts::device(scpi);
    bool ok = false;
    const int value = device ? device->resolution().toInt(&ok) : 0;
    return ok ? value : defaultResolution;
}

// A stretch of a curve of the last run; nothing when there is no last run or
// no scan with that number. Scan::section bounds every range by the curve.
bool measData(ScpiCom& scpi, const ScpiCommand& command, QString& text)
{
    // Both range bounds are required; with fewer parameters the command fails.
    if (command.parameters.size() < 2)
        return false;
    const MeasurementWorkflowBase* workflow = Parts::workflow(scpi);
    const RunInfo* last = workflow ? workflow->runInfo() : nullptr;
    // Without a last run or its raw data, this answers true and leaves text untouched.
    if (!last || !last->rawData())
        return true;
    // A zero suffix selects scan 1.
    const int scanNumber = command.numericSuffix ? int(command.numericSuffix) : 1;
    int from = Parts::integer(command, 0);
    const int to = Parts::integer(command, 1);
    // A range that starts before the curve answers like an empty one.
    if (from < 0)
        from = to;
    // Only the first scan with the number is used; if none matches, text stays untouched and the
    // call still succeeds.
    for (const Scan& scan : last->rawData()->scans()) {
        if (scan.scanNo() == scanNumber) {
            text = scan.section(resolution(scpi), from, to);
            break;
        }
    }
    return true;
}

} // namespace

void ScpiResultCommands::registerOn(ScpiCom& scpi)
{
    // Every handler is registered with TextOrErr, the same answer form.
    Parts::add(scpi, MeasData, Form::TextOrErr, measData);
    Parts::add(scpi, RunList, Form::TextOrErr, runList);
    Parts::add(scpi, Complete, Form::TextOrErr, complete);
    Parts::add(scpi, ParameterCount, Form::TextOrErr, parameterCount);
    Parts::add(scpi, PeakData, Form::TextOrErr, peakData);
    Parts::add(scpi, ResultData, Form::TextOrErr, resultData);
}
