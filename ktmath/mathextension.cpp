/*
 * Connects a math plug-in to one run's evaluation. The evaluation hands over pointers to the
 * parameter results, the method result strings, the method, extra data and raw data; they are
 * stored as given, and later calls read and write through them. Parameter results are found by
 * 1-based position or by name. Each ratio write first copies the current ratio into its Org slot,
 * so the value from before the plug-in stays available. Reads and writes return false when a
 * pointer they need is still null or the parameter is not found.
 */
#include "ktmath/mathextension.h"

#include "datahandling/model/method.h"
#include "ktmath/ktmath_global.h"

#include <QDebug>

#include <limits>

MathExtension::MathExtension(Deleter deleter, const char* pluginName)
    : DynamicObject(deleter)
    , m_pluginName(pluginName)
{
}

MathExtension::~MathExtension() = default;

// Only the pointers are kept, so the vector and both strings must outlive every later Read or
// Write call.
void MathExtension::AttachResult(QVector<TParameterResult>* results, QString* methodResult,
                                 QString* methodResultOrg)
{
    qCDebug(lcKtMath) << "MathExtension::AttachResult" << m_pluginName;
    m_results = results;
    m_methodResult = methodResult;
    m_methodResultOrg = methodResultOrg;
}

void MathExtension::AttachMethod(const Method* method)
{
    qCDebug(lcKtMath) << "MathExtension::AttachMethod" << m_pluginName;
    m_method = method;
}

void MathExtension::AttachMathExtensionData(const MethodAdditionalDataDictionary* items)
{
    qCDebug(lcKtMath) << "MathExtension::AttachMathExtensionData" << m_pluginName;
    m_additionalData = items;
}

void MathExtension::SetInvalidString(const QString& text)
{
    m_invalidString = text;
}

void MathExtension::AttachRawData(const RawData* rawData)
{
    m_rawData = rawData;
}

// The plug-in step reports success with 0; any other code gives false.
bool MathExtension::ExecuteRatioACFinished()
{
    qCDebug(lcKtMath) << "MathExtension::ExecuteRatioACFinished";
    return ExecuteRatioAC() == 0;
}

bool MathExtension::ExecuteRatioBCFinished()
{
    qCDebug(lcKtMath) << "MathExtension::ExecuteRatioBCFinished";
    return ExecuteRatioBC() == 0;
}

bool MathExtension::ExecuteEvalMatrixFinished()
{
    qCDebug(lcKtMath) << "MathExtension::ExecuteEvalMatrixFinished";
    return ExecuteEvalMatrix() == 0;
}

// Looks only inside the first parameter with that number; bins are matched by their own number,
// not by list position.
bool MathExtension::GetBinLimit(int number, int binNo, double& limit, QString& result) const
{
    if (!m_method)
        return false;
    for (const ParameterData& parameter : m_method->parameterList()) {
        if (parameter.number() != number)
            continue;
        const QList<ParaBinData>& bins = parameter.binList();
        for (const ParaBinData& bin : bins) {
            if (bin.no() != binNo)
                continue;
            // The last bin has no upper bound: with 3 bins, bin number 3 reports the largest
            // double instead of its stored limit.
            limit = binNo == bins.size() ? std::numeric_limits<double>::max() : bin.limit();
            result = bin.result();
            return true;
        }
        // Returns false once the first matching parameter has no such bin, so a later parameter
        // with the same number is never searched.
        return false;
    }
    return false;
}

bool MathExtension::GetBinLimitCount(int number, int& count) const
{
    const ParameterData* parameter = lastParameterNumbered(number);
    if (!parameter)
        return false;
    count = parameter->binList().size();
    return true;
}

bool MathExtension::GetParamName(int number, QString& name) const
{
    const ParameterData* parameter = lastParameterNumbered(number);
    if (!parameter)
        return false;
    name = parameter->name();
    qCDebug(lcKtMath) << "MathExtension::GetParamName" << number << name;
    return true;
}

// Scans the whole list, so with duplicate numbers the last match wins.
const ParameterData* MathExtension::lastParameterNumbered(int number) const
{
    if (!m_method)
        return nullptr;
    const ParameterData* found = nullptr;
    for (const ParameterData& parameter : m_method->parameterList()) {
        if (parameter.number() == number)
            found = &parameter;
    }
    return found;
}

// Returns the 0-based index of the first parameter matching by position or by name, whichever
// comes first in list order. Only indices present in both the method's list and the results are
// tried. For example, position 3 with a name that matches index 0 returns 0. A miss logs a
// critical line with the module id and returns -1.
int MathExtension::findResult(const char* operation, const char* failure, const QString& name,
                              int position) const
{
    if (m_results && m_method) {
        const QList<ParameterData>& parameters = m_method->parameterList();
        for (int i = 0; i < parameters.size() && i < m_results->size(); ++i) {
            // Position is 1-based, hence i + 1.
            if (i + 1 == position || parameters.at(i).name() == name)
                return i;
        }
    }
    qCritical().noquote() << KtMathGlobal::ModuleId() << operation << failure << position << name
                          << "not found";
    return -1;
}

bool MathExtension::readRatio(const char* operation, bool ac, const QString& name, int position,
                              double& value, bool& valid, QString& unit, int& state,
                              int& format) const
{
    const int index = findResult(operation, "Failed read parameter ", name, position);
    if (index < 0)
        return false;
    const TParameterResult& result = m_results->at(index);
    // Chooses the AC or BC ratio; the state and format are read from the parameter result itself,
    // not from the ratio.
    const CalcResult& ratio = ac ? result.ratioAc : result.ratioBc;
    value = ratio.value;
    valid = ratio.valid;
    unit = ratio.unit;
    state = result.binResultState;
    format = result.format;
    qCDebug(lcKtMath) << operation << position << name << value << valid << unit << state;
    return true;
}

bool MathExtension::ReadResultRatioBC(const QString& name, int position, double& value,
                                      bool& valid, QString& unit, int& state, int& format) const
{
    return readRatio("ReadResultRatioBC", false, name, position, value, valid, unit, state,
                     format);
}

bool MathExtension::ReadResultRatioAC(const QString& name, int position, double& value,
                                      bool& valid, QString& unit, int& state, int& format) const
{
    return readRatio("ReadResultRatioAC", true, name, position, value, valid, unit, state,
                     format);
}

// Returns the changed result so callers can set more fields, or null when the parameter is not
// found.
TParameterResult* MathExtension::writeRatio(const char* operation, bool ac, const QString& name,
                                            int position, double value, bool valid,
                                            const QString& unit, int state, int format)
{
    const int index = findResult(operation, "Failed write parameter ", name, position);
    if (index < 0)
        return nullptr;
    TParameterResult& result = (*m_results)[index];
    CalcResult& ratio = ac ? result.ratioAc : result.ratioBc;
    CalcResult& original = ac ? result.ratioAcOrg : result.ratioBcOrg;
    // Copies the ratio first and then sets isSet, so the flag is not overwritten by the copied
    // ratio's own flag.
    original = ratio;
    original.isSet = true;
    ratio.SetResult(value, valid, unit, m_invalidString, format);
    // The plug-in's state replaces binResultState, which decides whether later steps still handle
    // this parameter.
    result.binResultState = state;
    return &result;
}

bool MathExtension::WriteResultRatioBC(const QString& name, int position, double value, bool valid,
                                       const QString& unit, int state, int format)
{
    return writeRatio("WriteResultRatioBC", false, name, position, value, valid, unit, state,
                      format);
}

bool MathExtension::WriteResultRatioAC(const QString& name, int position, double value, bool valid,
                                       const QString& unit, int state, int format)
{
    TParameterResult* result =
        writeRatio("WriteResultRatioAC", true, name, position, value, valid, unit, state, format);
    if (!result)
        return false;
    // Only the AC write also stores the format on the parameter result, which the ratio readers
    // return.
    result->format = format;
    qCDebug(lcKtMath) << "WriteResultRatioAC" << position << name << value << valid;
    return true;
}

bool MathExtension::ReadResultEvalMatrix(QString& text) const
{
    if (!m_methodResult)
        return false;
    qCDebug(lcKtMath) << "ReadResultEvalMatrix" << text;
    text = *m_methodResult;
    return true;
}

// Keeps the previous method result in methodResultOrg before replacing it, so both strings must be
// attached. The text is only read.
bool MathExtension::WriteResultEvalMatrix(QString& text)
{
    if (!m_methodResult || !m_methodResultOrg)
        return false;
    qCDebug(lcKtMath) << "WriteResultEvalMatrix" << text;
    *m_methodResultOrg = *m_methodResult;
    *m_methodResult = text;
    return true;
}
