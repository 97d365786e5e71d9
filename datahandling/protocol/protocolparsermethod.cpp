/*
 * Reads protocol 12, a method, after its header. analyse reads in a fixed order: the method info,
 * the sample, scan and parameter sections, the final evaluation matrix, and a checksum over the
 * text from index 0, with every step continuing from the parse position the previous one left.
 * Each section is a count followed by that many blocks numbered from 1. methodData gives the
 * method only in the complete state, which setAdditionalData also sets, so a read that ends in
 * front of a further protocol returns nothing until then.
 */
#include "datahandling/protocol/protocolparsermethod.h"

#include "datahandling/protocol/parseconstants.h"

using Msg = DataHandlingErrorMessageTable;

ProtocolParserMethod::ProtocolParserMethod(KT7ErrorInfo* errorInfo,
                                           DataHandlingErrorMessageTable* msgTable)
    : ProtocolParserBase(12, 1, errorInfo, msgTable)
{
}

ProtocolParserMethod::~ProtocolParserMethod() = default;

void ProtocolParserMethod::init()
{
}

int ProtocolParserMethod::analyse()
{
    // The header read by setProtocolString is appended here, and the checksum later goes into the
    // first entry of this list.
    m_method.protocolInfoList().append(protocolInfoData());
    if (parseMethodInfo(m_method.methodInfo()) < 0)
        return -1;
    if (parseSampleList(m_method.sampleList()) < 0)
        return -1;
    if (parseScanList(m_method.scanList()) < 0)
        return -1;
    if (parseParameterData(m_method.parameterList()) < 0)
        return -1;

    int rowCount = 0;
    if (readInt(rowCount) < 0)
        return -1;
    // Each final-result row holds one integer per parameter read above, so the parameter section
    // must come first.
    const int conditionCount = m_method.parameterList().size();
    for (int k = 1; k <= rowCount; ++k) {
        FinalEvalResultRow row;
        row.setNo(k);
        if (parseFinalResult(row, conditionCount) < 0)
            return -1;
        m_method.finalEvaluationMatrix().append(row);
    }

    if (m_method.protocolInfoList().isEmpty()) {
        raise(lastError(), Msg::ChecksumNotStored, parsePosition());
        return -1;
    }
    // Start 0: the CRC covers the header too, up to the ':' in front of the checksum.
    const int end = analyseChecksum(m_method.protocolInfoList().first(), 0);
    if (end < 0)
        return -1;
    setParseSate(StateComplete);
    setParsePosition(end);

    // Something in front of a further ':' is a following protocol.
    const int next = protocolString().indexOf(ParseConstants::Separator, end + 1);
    // Example: a closing ':' at 40 followed by 13:1:... finds the next ':' at 43 and marks more; a
    // ':' right at 41, or no further ':', does not.
    if (next > end + 1)
        setParseSate(StateCompleteMore);
    return end;
}

void ProtocolParserMethod::reset()
{
    ProtocolParserBase::reset();
    m_method = Method();
}

Method* ProtocolParserMethod::methodData()
{
    return parseState() == StateComplete ? &m_method : nullptr;
}

const Method* ProtocolParserMethod::methodData() const
{
    return parseState() == StateComplete ? &m_method : nullptr;
}

// A null pointer keeps the current additional data, but the state becomes complete either way,
// which makes methodData return the method after a StateCompleteMore read.
void ProtocolParserMethod::setAdditionalData(const MethodAdditionalData* data)
{
    if (data)
        m_method.additionalData() = *data;
    setParseSate(StateComplete);
}

template<typename T, typename ReadBlock>
int ProtocolParserMethod::parseSection(QList<T>& list, ReadBlock readBlock)
{
    // The list is emptied first, so a failed read leaves only the blocks read before it; a count
    // of 0 or below reads no block and returns the count's closing position.
    list.clear();
    int count = 0;
    int end = readInt(count);
    if (end < 0)
        return -1;
    for (int k = 1; k <= count; ++k) {
        T block;
        end = readBlock(block, k);
        if (end < 0)
            return -1;
        list.append(block);
    }
    return end;
}

int ProtocolParserMethod::parseSampleList(QList<MethodSampleList>& samples)
{
    return parseSection(samples, [this](MethodSampleList& sample, int k) {
        sample.setSampleNo(k);
        return parseSample(sample);
    });
}

int ProtocolParserMethod::parseScanList(QList<MethodScanList>& scans)
{
    return parseSection(scans, [this](MethodScanList& scan, int k) {
        scan.setScanNo(k);
        return parseScan(scan);
    });
}

int ProtocolParserMethod::parseParameterData(QList<ParameterData>& parameters)
{
    return parseSection(parameters, [this](ParameterData& parameter, int k) {
        parameter.setNumber(k);
        return parseParameter(parameter);
    });
}

int ProtocolParserMethod::parseSample(MethodSampleList& sample)
{
    QString name;
    bool flag = false;
    double factor = 0.0;
    int seconds = 0;
    // Field order: name, dilution allowed, dilution factor, incubation switch-off allowed,
    // incubation time.
    if (readText(name, false) < 0)
        return -1;
    sample.setSampleName(name);
    if (readFlag(flag) < 0)
        return -1;
    sample.setDilutionAllowed(flag);
    if (readDouble(factor) < 0)
        return -1;
    sample.setDilutionFactor(factor);
    if (readFlag(flag) < 0)
        return -1;
    sample.setIncubationSwitchOffAllowed(flag);
    if (readInt(seconds) < 0)
        return -1;
    sample.setIncuTime(seconds);
    return parsePosition();
}

int ProtocolParserMethod::parseScan(MethodScanList& scan)
{
    QString text;
    int value = 0;
    // Field order: ROI id, x start, x end, noise, a placeholder that may be empty, and the sample
    // number.
    if (readText(text, false) < 0)
        return -1;
    scan.setRoiId(text);
    for (auto setter : {&MethodScanList::setXStart, &MethodScanList::setXEnd, &MethodScanList::setNoise}) {
        if (readInt(value) < 0)
            return -1;
        (scan.*setter)(value);
    }
    text.clear();
    if (readText(text, true) < 0)
        return -1;
    scan.setPlaceHolder(text);
    if (readInt(value) < 0)
        return -1;
    scan.setSampleNo(value);
    return parsePosition();
}

int ProtocolParserMethod::parseRatio(ParaEvalRatioData& ratio)
{
    int value = 0;
    QString par;
    // fct, ratioWith, then the par text; parseParameter uses this for both its BC and its AC ratio
    // block.
    if (readInt(value) < 0)
        return -1;
    ratio.setFct(value);
    if (readInt(value) < 0)
        return -1;
    ratio.setRatioWith(value);
    if (readText(par, false) < 0)
        return -1;
    ratio.setPar(par);
    return parsePosition();
}

int ProtocolParserMethod::parseParameter(ParameterData& parameter)
{
    QString text;
    bool flag = false;
    int value = 0;
    double number = 0.0;

    // Layout: name, report, apply-dilution; info (highest peak, scan, position, tol, relative-to);
    // eval (function, base, left, right, slope); ratio BC; cal (function, name, unit, format, max
    // then min, function parameter); ratio AC; bins. Any failed field ends the parameter with -1.
    if (readText(text, false) < 0)
        return -1;
    parameter.setName(text);
    if (readFlag(flag) < 0)
        return -1;
    parameter.setReport(flag);
    if (readFlag(flag) < 0)
        return -1;
    parameter.setApplyDilutionFactor(flag);

    ParaInfoData& info = parameter.info();
    if (readFlag(flag) < 0)
        return -1;
    info.setHighestPeak(flag);
    if (readInt(value) < 0)
        return -1;
    info.setScanNo(value);
    if (readDouble(number) < 0)
        return -1;
    info.setPosition(number);
    if (readDouble(number) < 0)
        return -1;
    info.setTol(number);
    if (readInt(value) < 0)
        return -1;
    info.setRelativeTo(value);

    ParaEvalData& eval = parameter.evalInfo();
    if (readInt(value) < 0)
        return -1;
    eval.setEvalFct(value);
    if (readInt(value) < 0)
        return -1;
    eval.setBase(value);
    for (auto setter : {&ParaEvalData::setLeft, &ParaEvalData::setRight, &ParaEvalData::setSlope}) {
        if (readDouble(number) < 0)
            return -1;
        (eval.*setter)(number);
    }

    if (parseRatio(parameter.evalRatioBC()) < 0)
        return -1;

    ParaEvalCalData& cal = parameter.evalCal();
    if (readInt(value) < 0)
        return -1;
    cal.setFct(value);
    if (readText(text, false) < 0)
        return -1;
    cal.setName(text);
    if (readText(text, false) < 0)
        return -1;
    cal.setUnit(text);
    if (readInt(value) < 0)
        return -1;
    cal.setFormat(value);
    if (readDouble(number) < 0)
        return -1;
    cal.setMax(number);
    if (readDouble(number) < 0)
        return -1;
    cal.setMin(number);
    if (readText(text, false) < 0)
        return -1;
    cal.setFunctionParameter(text);

    if (parseRatio(parameter.evalRatioAC()) < 0)
        return -1;
    return parseBins(parameter.binList());
}

int ProtocolParserMethod::parseBins(QList<ParaBinData>& bins)
{
    int count = 0;
    // Example: count 3 reads two limits and then three results, as in 0.5:1.5:low:mid:high:, and
    // bin 3 keeps its default limit. Bins are appended to the existing list, which is not cleared
    // here.
    if (readInt(count) < 0)
        return -1;
    // Limits of bins 1 to count - 1 first; a bin is made only once its limit
    // was read, so a hostile count allocates nothing the text does not hold.
    for (int k = 1; k <= count; ++k) {
        ParaBinData bin;
        bin.setNo(k);
        if (k < count) {
            double limit = 0.0;
            if (readDouble(limit) < 0)
                return -1;
            bin.setLimit(limit);
        }
        bins.append(bin);
    }
    for (ParaBinData& bin : bins) {
        QString result;
        if (readText(result, false) < 0)
            return -1;
        bin.setResult(result);
    }
    return parsePosition();
}

int ProtocolParserMethod::parseFinalResult(FinalEvalResultRow& row, int conditionCount)
{
    QString result;
    if (readText(result, false) < 0)
        return -1;
    row.setResult(result);
    // Pairs are (condition index from 1, value): with two parameters, ok:3:0: gives result ok and
    // the pairs (1, 3) and (2, 0).
    for (int index = 1; index <= conditionCount; ++index) {
        int value = 0;
        if (readInt(value) < 0)
            return -1;
        row.condition().append(qMakePair(index, value));
    }
    return parsePosition();
}
