/*
 * Registers the METHod operations, indexes 46 to 80, on the dispatcher. Queries read the
 * dispatcher's active method through an entry or method-wide member of a shared command object.
 * Changes are wrapped by change(), which checks the bounds, then the edit right held by
 * ScpiMethodEditor, and only then runs the operation. Each lambda keeps its command object alive
 * through a shared pointer and looks up the active method when it runs, not when it is registered.
 * Info and Load replace the active method with an empty one before filling it, and a successful
 * Save releases the edit right.
 */
#include "scpicom/scpimethodcommands.h"

#include <climits>
#include <memory>

#include "scpicom/scpibincommands.h"
#include "scpicom/scpicom.h"
#include "scpicom/scpierrornotice.h"
#include "scpicom/scpievaluationcommands.h"
#include "scpicom/scpimethodbounds.h"
#include "scpicom/scpifinalevalcommands.h"
#include "scpicom/scpimethodeditor.h"
#include "scpicom/scpimethodfields.h"
#include "scpicom/scpimethodinfocommands.h"
#include "scpicom/scpimethodstorage.h"
#include "scpicom/scpiparametercommands.h"
#include "scpicom/scpisamplecommands.h"
#include "scpicom/scpiscancommands.h"

namespace {

using Form = ScpiCom::AnswerForm;

// The names are numbered consecutively from 46, so inserting one moves every later command to
// another index.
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
    // Clamps the suffix for the int parameter of the entry operations: a suffix of 3000000000
    // becomes INT_MAX.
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
    // The dispatcher pointer is copied into the lambda, so activeMethod() is read afresh on every
    // call.
    scpi.setOperation(index, Form::TextOrErr, [=](const ScpiCommand& command, QString& answer) {
        return ((*commands).*operation)(suffix(command), answer, *dispatcher->activeMethod());
    });
}

using Editor = ScpiMethodEditor*;

// A change of the method under edit, refused for all but its editor and
// beyond the bounds (maxPosition: the list's, for the command's position).
// A refusal says why; any other answer is exactly "Ok:" or "Err:".
void change(ScpiCom& scpi, unsigned index, const Editor& editor, const ScpiCom::Operation& operation,
            long long maxPosition = ScpiMethodBounds::MaxEntries)
{
    ScpiCom* dispatcher = &scpi;
    scpi.setOperation(index, Form::Prefixed, [=](const ScpiCommand& command, QString& answer) {
        // The bounds use the unclamped suffix, so 3000000000 against 100 is refused here before
        // suffix() could clamp it.
        QString reason = ScpiMethodBounds::refusal(command.numericSuffix, maxPosition,
                                                   ScpiMethodFields(firstParameter(command)));
        // Bounds go first, so a refused change never takes or renews the edit right. mayEdit fills
        // reason when it refuses.
        if (reason.isEmpty() && editor->mayEdit(dispatcher->caller(), reason)) {
            QString unused;
            // The operation writes to a throwaway text, so the answer stays empty and carries only
            // its prefix.
            return operation(command, unused);
        }
        answer = reason;
        return false;
    });
}

template<typename C>
void setting(ScpiCom& scpi, const Editor& editor, unsigned index, std::shared_ptr<C> commands,
             EntrySetting<C> operation, long long maxPosition = ScpiMethodBounds::MaxEntries)
{
    ScpiCom* dispatcher = &scpi;
    change(
        scpi, index, editor,
        [=](const ScpiCommand& command, QString&) {
            return ((*commands).*operation)(suffix(command), firstParameter(command), *dispatcher->activeMethod());
        },
        maxPosition);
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
void setting(ScpiCom& scpi, const Editor& editor, unsigned index, std::shared_ptr<C> commands,
             MethodSetting<C> operation)
{
    ScpiCom* dispatcher = &scpi;
    change(scpi, index, editor, [=](const ScpiCommand& command, QString&) {
        return ((*commands).*operation)(firstParameter(command), *dispatcher->activeMethod());
    });
}

void installInfo(ScpiCom& scpi, const Editor& editor)
{
    using C = ScpiMethodInfoCommands;
    const auto info = std::make_shared<C>();
    ScpiCom* dispatcher = &scpi;
    query(scpi, InfoQuery, Form::Prefixed, info, &C::methodInfo);
    change(scpi, Info, editor, [=](const ScpiCommand& command, QString&) {
        *dispatcher->activeMethod() = Method();
        return info->setMethodInfo(firstParameter(command), *dispatcher->activeMethod());
    });
    query(scpi, ScanCountQuery, Form::TextOrErr, info, &C::scanListCount);
    setting(scpi, editor, ScanCount, info, &C::setScanCount);
    query(scpi, SampleCountQuery, Form::TextOrErr, info, &C::sampleListCount);
    setting(scpi, editor, SampleCount, info, &C::setSampleCount);
    query(scpi, ParamCountQuery, Form::TextOrErr, info, &C::paramListCount);
    setting(scpi, editor, ParamCount, info, &C::setParamListCount);
    query(scpi, FinalEvalCountQuery, Form::TextOrErr, info, &C::finalEvalCount);
    setting(scpi, editor, FinalEvalCount, info, &C::setFinalEvalCount);
}

void installEntries(ScpiCom& scpi, const Editor& editor)
{
    const auto scans = std::make_shared<ScpiScanCommands>(scpi.errorRecord());
    ScpiCom* dispatcher = &scpi;
    query(scpi, ScanQuery, scans, &ScpiScanCommands::scanParameter);
    change(scpi, Scan, editor, [=](const ScpiCommand& command, QString&) {
        if (scans->setScanParameter(suffix(command), firstParameter(command), *dispatcher->activeMethod()))
            return true;
        // A failed scan write also raises an error notice, besides the Err answer.
        ScpiErrorNotice::raise(*dispatcher, Global::ERRORTYPE);
        return false;
    });

    const auto samples = std::make_shared<ScpiSampleCommands>();
    query(scpi, SampleQuery, samples, &ScpiSampleCommands::sampleParameter);
    setting(scpi, editor, Sample, samples, &ScpiSampleCommands::setSampleParameter);

    using P = ScpiParameterCommands;
    const auto parameters = std::make_shared<P>();
    query(scpi, ParamQuery, parameters, &P::paramListParam);
    setting(scpi, editor, Param, parameters, &P::setParamListParam);
    query(scpi, PeakQuery, parameters, &P::paramPeak);
    setting(scpi, editor, Peak, parameters, &P::setParamPeak);

    using E = ScpiEvaluationCommands;
    const auto evaluation = std::make_shared<E>();
    query(scpi, EvalInfoQuery, evaluation, &E::paramEvalInfo);
    setting(scpi, editor, EvalInfo, evaluation, &E::setParamEvalInfo);
    query(scpi, EvalCalQuery, evaluation, &E::paramEvalCal);
    setting(scpi, editor, EvalCal, evaluation, &E::setParamEvalCal);
    query(scpi, RatioACQuery, evaluation, &E::paramEvalRatioAC);
    setting(scpi, editor, RatioAC, evaluation, &E::setParamEvalRatioAC);
    query(scpi, RatioBCQuery, evaluation, &E::paramEvalRatioBC);
    setting(scpi, editor, RatioBC, evaluation, &E::setParamEvalRatioBC);

    using B = ScpiBinCommands;
    const auto bins = std::make_shared<B>(scpi.errorRecord());
    query(scpi, BinCountQuery, bins, &B::paramBinListCount);
    setting(scpi, editor, BinCount, bins, &B::setParamBinListCount);
    query(scpi, BinListQuery, bins, &B::paramBinList);
    setting(scpi, editor, BinList, bins, &B::setParamBinList);

    using F = ScpiFinalEvalCommands;
    const auto rows = std::make_shared<F>();
    query(scpi, FinalEvalQuery, rows, &F::finalEvaluation);
    // The final-evaluation matrix is bounded by its own row limit instead of MaxEntries.
    setting(scpi, editor, FinalEval, rows, &F::setFinalEvaluation, ScpiMethodBounds::MaxEvaluationRows);
}

void installStorage(ScpiCom& scpi, const Editor& editor)
{
    const auto storage = std::make_shared<ScpiMethodStorage>(scpi);
    ScpiCom* dispatcher = &scpi;
    change(scpi, Load, editor, [=](const ScpiCommand& command, QString&) {
        *dispatcher->activeMethod() = Method();
        return storage->loadMethodFromDb(firstParameter(command));
    });
    change(scpi, Save, editor, [=](const ScpiCommand& command, QString&) {
        if (!storage->saveMethodToDb(firstParameter(command)))
            return false;
        // Stored: the next studio may start a method of its own.
        editor->release(dispatcher->caller());
        return true;
    });
    // Delete is registered directly with a status answer, so it passes neither the bounds check
    // nor the edit-right check.
    scpi.setOperation(Delete, Form::Status, [=](const ScpiCommand& command, QString&) {
        return storage->deleteMethodFromDb(firstParameter(command));
    });
}

} // namespace

void ScpiMethodCommands::registerOn(ScpiCom& scpi)
{
    // One editor, owned by the dispatcher, is shared by every change lambda through this pointer.
    ScpiMethodEditor* editor = &scpi.methodEditor();
    installInfo(scpi, editor);
    installEntries(scpi, editor);
    installStorage(scpi, editor);
}
