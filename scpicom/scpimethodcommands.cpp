#include "scpicom/scpimethodcommands.h"

#include <climits>
#include <memory>

#include "scpicom/scpibincommands.h"
#include "scpicom/scpicom.h"
#include "scpicom/scpierrornotice.h"
#include "scpicom/scpievaluationcommands.h"
#include "scpicom/scpifinalevalcommands.h"
#include "scpicom/scpimethodinfocommands.h"
#include "scpicom/scpimethodstorage.h"
#include "scpicom/scpiparametercommands.h"
#include "scpicom/scpisamplecommands.h"
#include "scpicom/scpiscancommands.h"

namespace {

using Form = ScpiCom::AnswerForm;

enum : unsigned {
    InfoQuery = 46,
    Info,
    ScanCountQuery,
    ScanCount,
    ScanQuery,
    Scan,
    SampleCountQuery,
    SampleCount,
    SampleQuery,
    Sample,
    ParamCountQuery,
    ParamCount,
    ParamQuery,
    Param,
    PeakQuery,
    Peak,
    EvalInfoQuery,
    EvalInfo,
    EvalCalQuery,
    EvalCal,
    BinCountQuery,
    BinCount,
    BinListQuery,
    BinList,
    FinalEvalCountQuery,
    FinalEvalCount,
    FinalEvalQuery,
    FinalEval,
    RatioACQuery,
    RatioAC,
    RatioBCQuery,
    RatioBC,
    Load,
    Save,
    Delete
};

int suffix(const ScpiCommand& command)
{
    return command.numericSuffix > unsigned(INT_MAX) ? INT_MAX : int(command.numericSuffix);
}

QString firstParameter(const ScpiCommand& command)
{
    return command.parameters.value(0);
}

template<typename C>
using EntryQuery = bool (C::*)(int, QString&, const Method&) const;
template<typename C>
using EntrySetting = bool (C::*)(int, const QString&, Method&) const;
template<typename C>
using MethodQuery = bool (C::*)(QString&, const Method&) const;
template<typename C>
using MethodSetting = bool (C::*)(const QString&, Method&) const;

// The operations below work on the active method at the time of the command.
template<typename C>
void query(ScpiCom& scpi, unsigned index, std::shared_ptr<C> commands, EntryQuery<C> operation)
{
    ScpiCom* dispatcher = &scpi;
    scpi.setOperation(index, Form::TextOrErr, [=](const ScpiCommand& command, QString& answer) {
        return ((*commands).*operation)(suffix(command), answer, *dispatcher->activeMethod());
    });
}

template<typename C>
void setting(ScpiCom& scpi, unsigned index, std::shared_ptr<C> commands, EntrySetting<C> operation)
{
    ScpiCom* dispatcher = &scpi;
    scpi.setOperation(index, Form::Status, [=](const ScpiCommand& command, QString&) {
        return ((*commands).*operation)(suffix(command), firstParameter(command), *dispatcher->activeMethod());
    });
}

template<typename C>
void query(ScpiCom& scpi, unsigned index, Form form, std::shared_ptr<C> commands, MethodQuery<C> operation)
{
    ScpiCom* dispatcher = &scpi;
    scpi.setOperation(index, form, [=](const ScpiCommand&, QString& answer) {
        return ((*commands).*operation)(answer, *dispatcher->activeMethod());
    });
}

template<typename C>
void setting(ScpiCom& scpi, unsigned index, std::shared_ptr<C> commands, MethodSetting<C> operation)
{
    ScpiCom* dispatcher = &scpi;
    scpi.setOperation(index, Form::Status, [=](const ScpiCommand& command, QString&) {
        return ((*commands).*operation)(firstParameter(command), *dispatcher->activeMethod());
    });
}

void installInfo(ScpiCom& scpi)
{
    using C = ScpiMethodInfoCommands;
    const auto info = std::make_shared<C>();
    ScpiCom* dispatcher = &scpi;
    query(scpi, InfoQuery, Form::Prefixed, info, &C::methodInfo);
    scpi.setOperation(Info, Form::Status, [=](const ScpiCommand& command, QString&) {
        *dispatcher->activeMethod() = Method();
        return info->setMethodInfo(firstParameter(command), *dispatcher->activeMethod());
    });
    query(scpi, ScanCountQuery, Form::TextOrErr, info, &C::scanListCount);
    setting(scpi, ScanCount, info, &C::setScanCount);
    query(scpi, SampleCountQuery, Form::TextOrErr, info, &C::sampleListCount);
    setting(scpi, SampleCount, info, &C::setSampleCount);
    query(scpi, ParamCountQuery, Form::TextOrErr, info, &C::paramListCount);
    setting(scpi, ParamCount, info, &C::setParamListCount);
    query(scpi, FinalEvalCountQuery, Form::TextOrErr, info, &C::finalEvalCount);
    setting(scpi, FinalEvalCount, info, &C::setFinalEvalCount);
}

void installEntries(ScpiCom& scpi)
{
    const auto scans = std::make_shared<ScpiScanCommands>(scpi.errorRecord());
    ScpiCom* dispatcher = &scpi;
    query(scpi, ScanQuery, scans, &ScpiScanCommands::scanParameter);
    scpi.setOperation(Scan, Form::Status, [=](const ScpiCommand& command, QString&) {
        if (scans->setScanParameter(suffix(command), firstParameter(command), *dispatcher->activeMethod()))
            return true;
        ScpiErrorNotice::raise(*dispatcher, Global::ERRORTYPE);
        return false;
    });

    const auto samples = std::make_shared<ScpiSampleCommands>();
    query(scpi, SampleQuery, samples, &ScpiSampleCommands::sampleParameter);
    setting(scpi, Sample, samples, &ScpiSampleCommands::setSampleParameter);

    using P = ScpiParameterCommands;
    const auto parameters = std::make_shared<P>();
    query(scpi, ParamQuery, parameters, &P::paramListParam);
    setting(scpi, Param, parameters, &P::setParamListParam);
    query(scpi, PeakQuery, parameters, &P::paramPeak);
    setting(scpi, Peak, parameters, &P::setParamPeak);

    using E = ScpiEvaluationCommands;
    const auto evaluation = std::make_shared<E>();
    query(scpi, EvalInfoQuery, evaluation, &E::paramEvalInfo);
    setting(scpi, EvalInfo, evaluation, &E::setParamEvalInfo);
    query(scpi, EvalCalQuery, evaluation, &E::paramEvalCal);
    setting(scpi, EvalCal, evaluation, &E::setParamEvalCal);
    query(scpi, RatioACQuery, evaluation, &E::paramEvalRatioAC);
    setting(scpi, RatioAC, evaluation, &E::setParamEvalRatioAC);
    query(scpi, RatioBCQuery, evaluation, &E::paramEvalRatioBC);
    setting(scpi, RatioBC, evaluation, &E::setParamEvalRatioBC);

    using B = ScpiBinCommands;
    const auto bins = std::make_shared<B>(scpi.errorRecord());
    query(scpi, BinCountQuery, bins, &B::paramBinListCount);
    setting(scpi, BinCount, bins, &B::setParamBinListCount);
    query(scpi, BinListQuery, bins, &B::paramBinList);
    setting(scpi, BinList, bins, &B::setParamBinList);

    using F = ScpiFinalEvalCommands;
    const auto rows = std::make_shared<F>();
    query(scpi, FinalEvalQuery, rows, &F::finalEvaluation);
    setting(scpi, FinalEval, rows, &F::setFinalEvaluation);
}

void installStorage(ScpiCom& scpi)
{
    const auto storage = std::make_shared<ScpiMethodStorage>(scpi);
    ScpiCom* dispatcher = &scpi;
    scpi.setOperation(Load, Form::Status, [=](const ScpiCommand& command, QString&) {
        *dispatcher->activeMethod() = Method();
        return storage->loadMethodFromDb(firstParameter(command));
    });
    scpi.setOperation(Save, Form::Status, [=](const ScpiCommand& command, QString&) {
        return storage->saveMethodToDb(firstParameter(command));
    });
    scpi.setOperation(Delete, Form::Status, [=](const ScpiCommand& command, QString&) {
        return storage->deleteMethodFromDb(firstParameter(command));
    });
}

} // namespace

void ScpiMethodCommands::registerOn(ScpiCom& scpi)
{
    installInfo(scpi);
    installEntries(scpi);
    installStorage(scpi);
}
