/*
 * Builds one JSON document from a run: device and run data, method header, samples, per-parameter
 * results, measured curves and the full method definition. Each missing run part is replaced by
 * partOrDefault with a default-built one, so every key is still written with default values. Small
 * helpers turn each model record into a QJsonObject, and toArray turns a list into an array by
 * calling one helper per element.
 */
#include "datahandling/model/resultjson.h"

#include <QJsonArray>
#include <QJsonObject>

#include "datahandling/model/curvetext.h"
#include "datahandling/model/partordefault.h"
#include "datahandling/model/runinfo.h"

namespace {

// Works for any container that can be iterated and any callable that returns a JSON value,
// including plain functions such as binObject.
template<typename List, typename MakeObject>
QJsonArray toArray(const List& list, MakeObject makeObject)
{
    QJsonArray array;
    // Keeps the order of the source list, so array index i matches list index i.
    for (const auto& element : list)
        array.append(makeObject(element));
    return array;
}

// The external temperature keys are written only when the device has an external sensor. Without
// one they are left out, so readers see no not-measured placeholder either.
QJsonObject sampleObject(const RawDataSample& sample, bool external)
{
    QJsonObject object;
    object.insert(QStringLiteral("TemperatureTempSens"), sample.temperature());
    object.insert(QStringLiteral("TemperatureAmpSens"), sample.temperatureAmbient());
    object.insert(QStringLiteral("HumidityAmpSens"), sample.relativeHumidityAmbient());
    // The image bytes are Base64-encoded, which yields only ASCII, so reading them as Latin-1
    // keeps them unchanged.
    object.insert(QStringLiteral("ImageData"), QString::fromLatin1(sample.image().toBase64()));
    if (external) {
        QString unit;
        // Reads the value and its unit in one call through the unit out-parameter.
        const double value = sample.temperatureExternal(&unit);
        object.insert(QStringLiteral("TemperatureExtTempSens"), value);
        object.insert(QStringLiteral("UnitTempExtTempSens"), unit);
    }
    return object;
}

// Writes a value and its unit under two separate keys, so the unit sits beside the value rather
// than inside a nested object.
void insertCalc(QJsonObject& object, const QString& valueKey, const QString& unitKey,
                const CalcResult& result)
{
    object.insert(valueKey, result.value);
    object.insert(unitKey, result.unit);
}

// Writes only what the result record holds. ParamNo and ParamName are added afterwards in create,
// where the matching parameter is known.
QJsonObject parameterResultObject(const TParameterResult& result)
{
    QJsonObject object;
    object.insert(QStringLiteral("BinResult"), result.binResult);
    object.insert(QStringLiteral("BinResultState"), result.binResultState);
    object.insert(QStringLiteral("ParamBinNo"), result.paramBinNo);
    insertCalc(object, QStringLiteral("RatioValueAc"), QStringLiteral("RatioUnitAc"), result.ratioAc);
    insertCalc(object, QStringLiteral("RatioValueAcOrg"), QStringLiteral("RatioUnitAcOrg"),
               result.ratioAcOrg);
    insertCalc(object, QStringLiteral("ConcentrationWithDilutionFactor"),
               QStringLiteral("ConcentrationWithDilutionFactorUnit"),
               result.concentrationWithDilutionFactor);
    insertCalc(object, QStringLiteral("Concentration"), QStringLiteral("ConcentrationUnit"),
               result.concentration);
    insertCalc(object, QStringLiteral("RatioValueBc"), QStringLiteral("RatioUnitBc"), result.ratioBc);
    insertCalc(object, QStringLiteral("RatioValueBcOrg"), QStringLiteral("RatioUnitBcOrg"),
               result.ratioBcOrg);
    insertCalc(object, QStringLiteral("PeakResult"), QStringLiteral("PeakResultUnit"),
               result.peakResult);
    object.insert(QStringLiteral("Average"), result.average);
    object.insert(QStringLiteral("Area"), result.area);
    object.insert(QStringLiteral("Height"), result.height);
    object.insert(QStringLiteral("PeakEnd"), result.peakEnd);
    object.insert(QStringLiteral("PeakStart"), result.peakStart);
    object.insert(QStringLiteral("Intensity"), result.intensity);
    object.insert(QStringLiteral("XPos"), result.xPos);
    object.insert(QStringLiteral("NoPeak"), result.noPeak);
    return object;
}

QJsonObject scanObject(const Scan& scan)
{
    QJsonObject object;
    object.insert(QStringLiteral("ScanNo"), scan.scanNo());
    object.insert(QStringLiteral("Resolution"), scan.datapointsPerMM());
    // CurveText::format turns the curve points into a single string value.
    object.insert(QStringLiteral("MeasureValues"), CurveText::format(scan.scanData()));
    return object;
}

// Writes number, version, storage location and text only, so the checksum does not appear in the
// output.
QJsonObject protocolObject(const ProtocolBase& header)
{
    QJsonObject object;
    object.insert(QStringLiteral("ProtocolNo"), header.number());
    object.insert(QStringLiteral("ProtocolVersion"), header.version());
    object.insert(QStringLiteral("ProtocolStorageLocation"), header.storageLocation());
    object.insert(QStringLiteral("ProtocolText"), header.text());
    return object;
}

QJsonObject evaluationObject(const FinalEvalResultRow& row)
{
    QJsonObject object;
    object.insert(QStringLiteral("EvalNo"), row.no());
    object.insert(QStringLiteral("Result"), row.result());
    // Each condition is a pair: first is written as the condition number and second as the
    // condition text.
    object.insert(QStringLiteral("EvaluationConditionItems"),
                  toArray(row.condition(), [](const FinalEvalResultRow::Condition& condition) {
                      QJsonObject item;
                      item.insert(QStringLiteral("ConditionNo"), condition.first);
                      item.insert(QStringLiteral("Condition"), condition.second);
                      return item;
                  }));
    return object;
}

QJsonObject scanDefinitionObject(const MethodScanList& scan)
{
    QJsonObject object;
    object.insert(QStringLiteral("ScanNo"), scan.scanNo());
    object.insert(QStringLiteral("Noise"), scan.noise());
    object.insert(QStringLiteral("XStart"), scan.xStart());
    object.insert(QStringLiteral("XEnd"), scan.xEnd());
    object.insert(QStringLiteral("RoiName"), scan.roiId());
    object.insert(QStringLiteral("SampleNo"), scan.sampleNo());
    return object;
}

QJsonObject sampleDefinitionObject(const MethodSampleList& sample)
{
    QJsonObject object;
    object.insert(QStringLiteral("SampleNo"), sample.sampleNo());
    object.insert(QStringLiteral("SampleName"), sample.sampleName());
    // The lock keys take their values from the allowed flags, and the key names are part of the
    // output format.
    object.insert(QStringLiteral("DilutionLock"), sample.isDilutionAllowed());
    object.insert(QStringLiteral("DilutionFactor"), sample.dilutionFactor());
    object.insert(QStringLiteral("IncuTimeLock"), sample.isIncubationSwitchOffAllowed());
    object.insert(QStringLiteral("IncuTime"), sample.incuTime());
    object.insert(QStringLiteral("IpmText"), sample.ipmText());
    return object;
}

QJsonObject binObject(const ParaBinData& bin)
{
    QJsonObject object;
    object.insert(QStringLiteral("ParambinNo"), bin.no());
    object.insert(QStringLiteral("Limitvalue"), bin.limit());
    object.insert(QStringLiteral("Result"), bin.result());
    return object;
}

// Writes the parameter's flat fields and its nested records under one flat set of keys. The bin
// list is the only nested array.
QJsonObject parameterObject(const ParameterData& parameter)
{
    QJsonObject object;
    object.insert(QStringLiteral("ParamName"), parameter.name());
    object.insert(QStringLiteral("Report"), parameter.report());
    object.insert(QStringLiteral("ScanNo"), parameter.info().scanNo());
    object.insert(QStringLiteral("Position"), parameter.info().position());
    object.insert(QStringLiteral("ReleativeTo"), parameter.info().relativeTo());
    object.insert(QStringLiteral("Tolerance"), parameter.info().tol());
    object.insert(QStringLiteral("HighestPeak"), parameter.info().highestPeak());
    object.insert(QStringLiteral("EvalFct"), parameter.evalInfo().evalFct());
    object.insert(QStringLiteral("Base"), parameter.evalInfo().base());
    object.insert(QStringLiteral("Right"), parameter.evalInfo().right());
    object.insert(QStringLiteral("Left"), parameter.evalInfo().left());
    object.insert(QStringLiteral("Slope"), parameter.evalInfo().slope());
    // The BC and AC ratio records are written under their own key prefixes, so their values never
    // mix.
    object.insert(QStringLiteral("BcFct"), parameter.evalRatioBC().fct());
    object.insert(QStringLiteral("BcRatio"), parameter.evalRatioBC().ratioWith());
    object.insert(QStringLiteral("BcParam"), parameter.evalRatioBC().par());
    object.insert(QStringLiteral("AcFct"), parameter.evalRatioAC().fct());
    object.insert(QStringLiteral("AcRatio"), parameter.evalRatioAC().ratioWith());
    object.insert(QStringLiteral("AcParam"), parameter.evalRatioAC().par());
    object.insert(QStringLiteral("Fct"), parameter.evalCal().fct());
    object.insert(QStringLiteral("Name"), parameter.evalCal().name());
    object.insert(QStringLiteral("Unit"), parameter.evalCal().unit());
    object.insert(QStringLiteral("Format"), parameter.evalCal().format());
    object.insert(QStringLiteral("Max"), parameter.evalCal().max());
    object.insert(QStringLiteral("Min"), parameter.evalCal().min());
    object.insert(QStringLiteral("Param"), parameter.evalCal().functionParameter());
    object.insert(QStringLiteral("ParamNo"), parameter.number());
    // BinCount is derived from the list, so it always equals the length of MethodParamBinItems.
    object.insert(QStringLiteral("BinCount"), parameter.binList().size());
    object.insert(QStringLiteral("ApplyDilutionFactor"), parameter.applyDilutionFactor());
    object.insert(QStringLiteral("MethodParamBinItems"), toArray(parameter.binList(), binObject));
    return object;
}

// Writes every field of the item, including type and reference, which the dictionary's lookups
// filter by.
QJsonObject additionalItemObject(const AdditionalDataItem& item)
{
    QJsonObject object;
    object.insert(QStringLiteral("Name"), item.name);
    object.insert(QStringLiteral("Number"), item.number);
    object.insert(QStringLiteral("Value"), item.value);
    object.insert(QStringLiteral("Unit"), item.unit);
    object.insert(QStringLiteral("Text"), item.text);
    object.insert(QStringLiteral("Option"), item.option);
    object.insert(QStringLiteral("Type"), item.type);
    object.insert(QStringLiteral("Reference"), item.reference);
    return object;
}

} // namespace

// A run with no method still produces a document: partOrDefault supplies a default Method with
// empty lists, so every array key is present but empty.
QJsonDocument ResultJson::create(const RunInfo& run, bool externalTemperatureSensor)
{
    // partOrDefault returns references to function-local statics, so these references stay valid
    // for the whole call.
    const RunData& runData = partOrDefault(run.runData());
    const RunResult& result = partOrDefault(run.resultData());
    const RawData& rawData = partOrDefault(run.rawData());
    const Method& method = partOrDefault(run.methodData());
    const MethodInfo& info = method.methodInfo();

    QJsonObject root;
    root.insert(QStringLiteral("Version"), QStringLiteral("1.0.1"));
    root.insert(QStringLiteral("DeviceId"), runData.deviceId());
    root.insert(QStringLiteral("SerialNo"), runData.serialNo());
    root.insert(QStringLiteral("IswId"), runData.iswId());
    root.insert(QStringLiteral("IswVersion"), runData.iswVersion());
    root.insert(QStringLiteral("RunNo"), runData.runNumber());
    root.insert(QStringLiteral("DateTime"), runData.createDate());
    root.insert(QStringLiteral("FinalResult"), result.MethodResult());
    root.insert(QStringLiteral("MethodResultOrg"), result.MethodResultOrg());
    root.insert(QStringLiteral("SampleId"), runData.testSampleId());
    root.insert(QStringLiteral("UserId"), runData.userId());
    root.insert(QStringLiteral("DilutionInput"), runData.dilutionInput());
    root.insert(QStringLiteral("IncubationInput"), runData.incuTimeSwitchOff());
    root.insert(QStringLiteral("PlaceHolder"), info.customized());
    root.insert(QStringLiteral("MethodName"), info.methodName());
    root.insert(QStringLiteral("LotId"), info.lotId());
    root.insert(QStringLiteral("ProductId"), info.productId());
    root.insert(QStringLiteral("MethodVersion"), info.methodVersion());
    root.insert(QStringLiteral("ExpiryDate"), info.expiryDate());

    root.insert(QStringLiteral("SampleItems"),
                toArray(rawData.samples(), [externalTemperatureSensor](const RawDataSample& s) {
                    return sampleObject(s, externalTemperatureSensor);
                }));

    // Results and method parameters are matched by position.
    QJsonArray subresults;
    const QList<ParameterData>& parameters = method.parameterList();
    const QVector<TParameterResult>& results = result.ParameterResult();
    // The loop goes over the results, not the parameters. With 3 results and 2 parameters, the
    // third result is written without ParamNo and ParamName. With 2 results and 3 parameters, the
    // third parameter gets no result entry.
    for (int i = 0; i < results.size(); ++i) {
        QJsonObject object = parameterResultObject(results.at(i));
        // This guard keeps the index inside the parameter list when there are more results than
        // parameters.
        if (i < parameters.size()) {
            // These keys are inserted after the result fields, so they take the matched
            // parameter's number and name.
            object.insert(QStringLiteral("ParamNo"), parameters.at(i).number());
            object.insert(QStringLiteral("ParamName"), parameters.at(i).name());
        }
        subresults.append(object);
    }
    root.insert(QStringLiteral("SubresultListItems"), subresults);

    // Curves are written in vector order, and each one also carries its own scan number.
    root.insert(QStringLiteral("RawDataListItems"), toArray(rawData.scans(), scanObject));
    root.insert(QStringLiteral("ProtocolListItems"),
                toArray(method.protocolInfoList(), protocolObject));
    root.insert(QStringLiteral("MethodEvaluationItems"),
                toArray(method.finalEvaluationMatrix(), evaluationObject));
    root.insert(QStringLiteral("MethodScanListItems"),
                toArray(method.scanList(), scanDefinitionObject));
    root.insert(QStringLiteral("MethodSampleListItems"),
                toArray(method.sampleList(), sampleDefinitionObject));
    root.insert(QStringLiteral("MethodParamListItems"),
                toArray(method.parameterList(), parameterObject));

    // The additional data set carries its own method header, exported under a separate key prefix,
    // so it can differ from the main method header above.
    const MethodAdditionalData& additional = method.additionalData();
    const MethodInfo& additionalInfo = additional.methodInfo();
    root.insert(QStringLiteral("MethodAddDataMethodName"), additionalInfo.methodName());
    root.insert(QStringLiteral("MethodAddDataLotId"), additionalInfo.lotId());
    root.insert(QStringLiteral("MethodAddDataProductId"), additionalInfo.productId());
    root.insert(QStringLiteral("MethodAddDataMethodVersion"), additionalInfo.methodVersion());
    root.insert(QStringLiteral("MethodAddDataExpiryDate"), additionalInfo.expiryDate());
    // Rows are written in stored order, and duplicate numbers are kept as they are.
    root.insert(QStringLiteral("MethodAddDataItems"),
                toArray(additional.additionalData().items(), additionalItemObject));

    return QJsonDocument(root);
}
