/*
 * Evaluates one measurement run against its method. Peak lists are filled from the scan curves.
 * For each method parameter the code then picks a peak near the expected position, sets its
 * borders and computes a height, area, average or intensity. From that value it derives the BC
 * ratio, the concentration through an inverted calibration curve, the diluted concentration, the
 * AC ratio and a bin. Finally the bins are matched against the method's final evaluation matrix.
 * Initialize comes first, then AttachRawData binds a run and resets its results, and EvalData runs
 * the chain; negative integers are error codes kept in binResultState.
 */
#include "ktmath/evaluation.h"

#include "datahandling/model/runinfo.h"
#include "ktmath/ktmath_global.h"
#include "ktmath/mathextension.h"
#include "ktmath/mathextensionloader.h"
#include "ktmath/scanpeaklistdata.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <limits>

// QSTR_INVALID marks a run or parameter without a result. QSTR_TILDE is the invalid text handed to
// every CalcResult and to the plug-in.
const QString Evaluation::QSTR_INVALID = QStringLiteral("INVALID");
const QString Evaluation::QSTR_TILDE = QStringLiteral("~");
const QString Evaluation::TagmV = QStringLiteral("Au");
const QString Evaluation::TagmVmm = QStringLiteral("px*Au");
const QString Evaluation::NCNormalTxt = QStringLiteral("n/c normal");
const QString Evaluation::NCLowTxt = QStringLiteral("n/c low");
const QString Evaluation::NCHighTxt = QStringLiteral("n/c high");

namespace {

// Channel value before any scan definition matched a parameter's scan. FindPeakFromList refuses it
// with -2506, and negated() treats it as a minima channel.
const int kNoChannel = -1;
// Points in the regression window of SearchSlopeBorder: the point itself plus two on each side.
const int kSlopeWidth = 5;

// Positions come from the method as doubles. Anything beyond this many points
// (or NaN) is far off every curve, and sums of such positions stay in an int.
const double kFarOff = 1e6;

// Clamps first and then truncates toward zero, so 3.9 gives 3 and -3.9 gives -3. NaN maps to -1e6,
// off every curve.
int truncToPoints(double value)
{
    if (std::isnan(value))
        return -static_cast<int>(kFarOff);
    return static_cast<int>(std::clamp(value, -kFarOff, kFarOff));
}

// An index below 0 becomes 0 and one past the end becomes size - 1; for example, 120 on a
// 100-point curve gives 99.
int clampToCurve(int index, int size)
{
    return std::clamp(index, 0, std::max(size - 1, 0));
}

bool startsWithHash(const QString& text)
{
    return text.startsWith(QLatin1Char('#'));
}

} // namespace

// m_error starts with a zero code and empty text under this module's id.
Evaluation::Evaluation()
    : m_error(QString::fromLatin1(KtMathGlobal::ModuleId()), 0, QString())
{
    qCDebug(lcKtMath) << "evaluation" << Q_FUNC_INFO;
}

Evaluation::~Evaluation()
{
    delete m_scanPeakLists;
    // The loader frees each plug-in object before closing its library.
    delete m_loader;
}

bool Evaluation::Initialize(const QString& names, bool enabled, const QString& folder)
{
    qCDebug(lcKtMath) << "evaluation" << Q_FUNC_INFO;
    // Channels 1 to 3 are reset to minima (positivePeaks 0) on every call; index 0 is not touched
    // here.
    for (int channel = 1; channel <= 3; ++channel)
        m_channels[channel] = ChannelData{channel, 0};
    // The peak store and the loader are created once and reused by later calls, while the loader's
    // init runs again on each call.
    if (!m_scanPeakLists)
        m_scanPeakLists = new ScanPeakListData;
    m_scanPeakLists->SetChannelData(m_channels, 3);
    if (!m_loader)
        m_loader = new MathExtensionLoader;
    // If init fails, the loader's error is copied into m_error and false is returned; the channel
    // setup above stays in effect.
    if (m_loader->init(names, enabled, folder))
        return true;
    m_error = m_loader->lastError();
    return false;
}

bool Evaluation::AttachRawData(RunInfo* run)
{
    // A null run detaches everything and succeeds, and so does a run without result data.
    m_run = run;
    m_runResult = run ? run->resultData() : nullptr;
    m_results = m_runResult ? &m_runResult->ParameterResult() : nullptr;
    m_extension = nullptr;
    if (!m_runResult)
        return true;

    // Results are sized to the method's parameter count and reset. The run stays INVALID until
    // EvaluateMethodResult finds a matching row.
    m_results->resize(parameterCount());
    for (TParameterResult& result : *m_results)
        result.Reset();
    m_runResult->SetMethodResult(QSTR_INVALID);
    m_runResult->MethodResultOrg() = QSTR_INVALID;

    const Method* methodData = method();
    QString name;
    if (methodData) {
        // The plug-in name comes from the MATHEXT items. Unnamed items are skipped, and repeats of
        // one name are accepted.
        const QList<AdditionalDataItem> items =
            methodData->additionalData().additionalData().dataList(QStringLiteral("MATHEXT"));
        for (const AdditionalDataItem& item : items) {
            if (item.name.isEmpty())
                continue;
            if (name.isEmpty()) {
                name = item.name;
            } else if (item.name != name) {
                // Two different plug-ins for one method: run neither.
                name.clear();
                break;
            }
        }
    }

    // Without a loader nothing is installed; a throw-away one gives the same error.
    MathExtensionLoader noPlugins;
    MathExtensionLoader* loader = m_loader ? m_loader : &noPlugins;
    MathExtension* extension = nullptr;
    const bool found = loader->getMathExtension(name, &extension);
    // If the loader cannot provide the named extension, its error becomes m_error and attaching
    // fails, even though the results were already reset above.
    if (!found) {
        m_error = loader->lastError();
        return false;
    }
    // The plug-in is wired up only when there is a method and raw data. Otherwise evaluation runs
    // without it and attaching still succeeds.
    if (extension && methodData && run->rawData()) {
        m_extension = extension;
        m_extension->AttachMethod(methodData);
        m_extension->AttachMathExtensionData(&methodData->additionalData().additionalData());
        m_extension->AttachResult(m_results, &m_runResult->MethodResult(),
                                  &m_runResult->MethodResultOrg());
        m_extension->AttachRawData(run->rawData());
        m_extension->SetInvalidString(QSTR_TILDE);
    }
    return true;
}

bool Evaluation::DetachRawData()
{
    // Only the pointers are cleared; results already written into the run stay there.
    m_run = nullptr;
    m_runResult = nullptr;
    m_results = nullptr;
    m_extension = nullptr;
    return true;
}

int Evaluation::EvalData()
{
    qCDebug(lcKtMath) << "evaluation" << Q_FUNC_INFO;
    // Peak lists are cleared before the checks, so a call that fails early keeps no peaks from an
    // earlier run.
    if (m_scanPeakLists) {
        m_scanPeakLists->ClearPeakLists();
        m_scanPeakLists->SetRunInformation(m_run);
    }
    if (!m_run || !m_results) {
        logCritical(-2500, QStringLiteral("RunInformation is nullptr"));
        return -2500;
    }
    if (!method()) {
        logCritical(-2501, QStringLiteral("Method is nullptr"));
        return -2501;
    }
    // A negative code from fillPeakLists is returned before any parameter is computed.
    const int peaks = fillPeakLists();
    if (peaks < 0)
        return peaks;
    logPeaks();

    // The order matters. Parameters and ratios come first, then the plug-in's AC hook, then the
    // bins. calcBinResult reads binResultState and ratioAc, and the method result reads the bins.
    CalcParameters();
    if (m_extension)
        m_extension->ExecuteRatioACFinished();
    logParameters();
    EvaluateParameterResults();
    // With no matching matrix row, every parameter's bin text is overwritten with INVALID after
    // the bins were assigned.
    if (EvaluateMethodResult() == 0) {
        for (TParameterResult& result : *m_results)
            result.binResult = QSTR_INVALID;
    }
    if (m_extension)
        m_extension->ExecuteEvalMatrixFinished();
    return 0;
}

int Evaluation::fillPeakLists()
{
    if (!m_scanPeakLists) {
        logCritical(-2505, QStringLiteral("Channel undefined"));
        return -2505;
    }
    const QList<MethodScanList>& definitions = method()->scanList();
    const RawData* raw = m_run->rawData();
    // Missing raw data is not an error: there are simply no peaks.
    if (!raw)
        return 0;
    for (const Scan& scan : raw->scans()) {
        const auto definition = std::find_if(definitions.cbegin(), definitions.cend(),
            [&scan](const MethodScanList& d) { return d.scanNo() == scan.scanNo(); });
        // Raw scans without a scan definition of the same number in the method are skipped.
        if (definition == definitions.cend())
            continue;
        const QVector<double>& curve = scan.scanData();
        // Curves are used up to 65535 points.
        const qint64 points = std::min<qint64>(curve.size(), std::numeric_limits<uint16_t>::max());
        const qint64 resolution = scan.datapointsPerMM();
        // A start off the curve falls back to 0 and an end off it to the last point. For example,
        // 100 points at resolution 10 with xStart 2 and xEnd 20 give start 20, end 99 and count
        // 79, so the end point itself is not passed.
        qint64 start = resolution * definition->xStart();
        if (start < 0 || start > points)
            start = 0;
        qint64 end = resolution * definition->xEnd();
        if (end < 0 || end > points)
            end = points - 1;
        // The stretch starts on the curve, so peak positions are curve indices.
        const qint64 count = std::max<qint64>(end - start, 0);
        const double* first = curve.constData() + start;
        const int result = m_scanPeakLists->FillPeakList(first, first + count, definition->noise(), 1,
                                                         scan.scanNo(), static_cast<int>(start),
                                                         static_cast<int>(count));
        // A negative result stops the loop and is returned; peak lists already filled for earlier
        // scans stay.
        if (result < 0)
            return result;
    }
    return 0;
}

void Evaluation::logPeaks() const
{
    // Both log helpers return at once unless debug output for lcKtMath is enabled, so normal runs
    // skip the loops.
    if (!lcKtMath().isDebugEnabled())
        return;
    for (const PeakListData& list : m_scanPeakLists->PeakLists()) {
        for (const TPeak& peak : list.peaks) {
            qCDebug(lcKtMath).nospace() << "Peak Scan" << list.scanNo << " xValue: " << peak.xValue
                                        << " yValue " << peak.yValue << " Start|Center|End "
                                        << peak.start << "|" << peak.center << "|" << peak.end;
        }
    }
}

void Evaluation::logParameters() const
{
    if (!lcKtMath().isDebugEnabled())
        return;
    qCDebug(lcKtMath) << "Scan|Index|VY|StartX|EndX|Area|Height|RatV|Con|ConDilu|xVal|Res|PeakRes ";
    for (const TParameterResult& r : *m_results) {
        qCDebug(lcKtMath).nospace() << r.scanNo << "|" << r.peakIndex << "|" << r.intensity << "|"
                                    << r.peakStart << "|" << r.peakEnd << "|" << r.area << "|"
                                    << r.height << "|" << r.ratioBc.value << "|"
                                    << r.concentration.value << "|"
                                    << r.concentrationWithDilutionFactor.value << "|" << r.xPos
                                    << "|" << r.binResultState << "|" << r.peakResult.value;
    }
}

void Evaluation::ClearParameterResultList()
{
    // Beyond Reset, sets binResultState to 0 and every CalcResult to 0 and invalid, with no unit
    // and two decimals.
    if (!m_results)
        return;
    for (TParameterResult& result : *m_results) {
        result.Reset();
        result.binResultState = 0;
        for (CalcResult* value : {&result.peakResult, &result.ratioBc, &result.concentration,
                                  &result.ratioAc, &result.concentrationWithDilutionFactor,
                                  &result.ratioBcOrg, &result.ratioAcOrg}) {
            value->SetResult(0.0, false, QString(), QSTR_TILDE, 2);
        }
    }
}

// --- peak search and parameter values ---------------------------------------

int Evaluation::MMToDatapointRoundOff(double mm, int resolution)
{
    // Rounds half away from zero after clamping. For example, 1.25 mm at 10 points per mm gives 13
    // and -1.25 gives -13; NaN gives -1e6.
    const double points = resolution * mm;
    if (std::isnan(points))
        return -static_cast<int>(kFarOff);
    return static_cast<int>(std::lround(std::clamp(points, -kFarOff, kFarOff)));
}

int Evaluation::FindPeakFromList(int* peak, int iStartPos, int iEndPos, bool LargestPeak,
                                 int scanNo, int channel)
{
    qCDebug(lcKtMath).nospace() << "FindPeakFromList" << " iStartPos=" << iStartPos
                                << " iEndPos=" << iEndPos << " LargestPeak=" << LargestPeak;
    // -2506 for a channel outside 0..3, a negative scan number or a missing peak store.
    if (channel < 0 || channel > 3 || scanNo < 0 || !m_scanPeakLists)
        return -2506;
    const int positive = m_channels[channel].positivePeaks;
    // For maxima a peak must exceed the smallest positive double, so only positive yValues can be
    // chosen; for minima the search starts from the largest double.
    double best = positive == 1 ? std::numeric_limits<double>::min()
                                : std::numeric_limits<double>::max();
    int count = 0;
    int first = -1;
    int chosen = -1;
    for (const PeakListData& list : m_scanPeakLists->PeakLists()) {
        if (list.scanNo != scanNo)
            continue;
        for (int index = 0; index < list.peaks.size(); ++index) {
            const TPeak& candidate = list.peaks.at(index);
            // The window is inclusive at both ends and is compared with each peak's center.
            if (candidate.center < iStartPos || candidate.center > iEndPos)
                continue;
            ++count;
            if (first < 0)
                first = index;
            const bool beats = (positive == 1 && candidate.yValue > best)
                || (positive == 0 && candidate.yValue < best);
            if (beats) {
                best = candidate.yValue;
                chosen = index;
            }
        }
    }
    // With several peaks in the window and the largest not requested, the first one is reported
    // with -10220, which calcParameter stores as the parameter's error.
    if (count > 1 && !LargestPeak) {
        *peak = first;
        return -10220;
    }
    // Peaks in the window of which none could be chosen count as none.
    if (count == 0 || chosen < 0) {
        *peak = -1;
        return 0;
    }
    *peak = chosen;
    return count;
}

int Evaluation::CalcSlope(double* slope, int position, int width, int scanNo, int channel)
{
    // Least-squares slope around position with x in mm. With width 5 and 10 points per mm, x runs
    // from -0.2 to 0.2 and the denominator sums to 0.1; a rising curve gives a positive slope.
    const Scan* scan = scanWithData(scanNo);
    if (!scan)
        return -2502;
    const QVector<double>& curve = scan->scanData();
    // half is the reach on each side: width 5 gives 2, while width 1 or 2 gives 0 and thus -2006.
    const qint64 half = (qint64(width) - 1) / 2;
    const qint64 first = qint64(position) - half;
    const qint64 last = qint64(position) + half;
    // The window stays on the curve; a window without width has no slope.
    if (half < 1 || first < 0 || last >= curve.size())
        return -2006;
    // For minima channels the values are read negated (see ChannelData), so slopes are those of
    // the flipped curve.
    const bool negate = negated(channel);
    double sum = 0.0;
    for (qint64 k = first; k <= last; ++k)
        sum += ScanPeakListData::YVal(&curve.at(k), negate);
    const double mean = sum / width;
    const int resolution = scan->datapointsPerMM();
    // -2003 for a scan without a resolution, checked after the window has been summed.
    if (resolution == 0)
        return -2003;
    double numerator = 0.0;
    double denominator = 0.0;
    for (int j = -int(half); j <= half; ++j) {
        const double x = double(j) / resolution;
        numerator += (ScanPeakListData::YVal(&curve.at(position + j), negate) - mean) * x;
        denominator += x * x;
    }
    *slope = numerator / denominator;
    return 0;
}

// Moves inward from the method's outer borders around the peak center. The left border stops at
// the first rising point and the right at the first falling point steeper than eval.slope(); if
// none qualifies, the clamped outer limit stays.
void Evaluation::SearchSlopeBorder(int param, int peak, int width, int scanNo, int resolution,
                                   int channel)
{
    const TPeak* p = m_scanPeakLists ? m_scanPeakLists->Peak(scanNo, peak) : nullptr;
    const Scan* scan = rawScanAt(scanNo);
    if (!p || !scan || !isParameter(param))
        return;
    const ParaEvalData& eval = method()->parameterList().at(param).evalInfo();
    TParameterResult& result = (*m_results)[param];
    const int size = scan->scanData().size();
    const int left = p->center - MMToDatapointRoundOff(eval.left(), resolution);
    const int right = p->center + MMToDatapointRoundOff(eval.right(), resolution);

    // Points off the curve have no slope, so the search starts on it.
    result.peakStart = clampToCurve(left, size);
    // The left scan runs up to the peak's own start and the right one down to its end, both
    // inclusive.
    for (int r = std::max(left, 0); r <= p->start; ++r) {
        double s = 0.0;
        // A point whose window leaves the curve returns nonzero and is skipped; the scan does not
        // stop there.
        if (CalcSlope(&s, r, width, scanNo, channel) == 0 && s > eval.slope()) {
            result.peakStart = r;
            break;
        }
    }
    result.peakEnd = clampToCurve(right, size);
    for (int r = std::min(right, size - 1); r >= p->end; --r) {
        double s = 0.0;
        if (CalcSlope(&s, r, width, scanNo, channel) == 0 && -s > eval.slope()) {
            result.peakEnd = r;
            break;
        }
    }
    qCDebug(lcKtMath) << "SearchSlopeBorder" << result.peakStart << result.peakEnd;
}

// Straight line between the curve values at the clamped peakStart and peakEnd, evaluated at
// position. For example, 10 at point 20 and 30 at point 40 give 25 at 35.
double Evaluation::BaselinePoint(int position, int param, int scanNo)
{
    const Scan* scan = scanWithData(scanNo);
    if (!scan)
        return 0.0;
    if (!m_results || param < 0 || param >= m_results->size())
        return 0.0;
    const QVector<double>& curve = scan->scanData();
    const TParameterResult& result = m_results->at(param);
    const int s = clampToCurve(result.peakStart, curve.size());
    const int e = clampToCurve(result.peakEnd, curve.size());
    // A zero-width baseline is flat, which avoids dividing by zero.
    if (s == e)
        return curve.at(s);
    return curve.at(s) + (curve.at(e) - curve.at(s)) / (e - s) * (position - s);
}

// Trapezoid rule over baseline minus curve, one step of 1/resolution mm per point pair. The sign
// is dropped at the end, so a rise above the baseline and a dip below it both give a positive
// area.
void Evaluation::CalcPeakArea(int param, int scanNo)
{
    if (!m_results || param < 0 || param >= m_results->size())
        return;
    TParameterResult& result = (*m_results)[param];
    result.area = 0.0;
    // A parameter already in error keeps area 0, and its peakResult is left untouched.
    if (result.binResultState < 0)
        return;
    const Scan* scan = scanWithData(scanNo);
    if (!scan || scan->datapointsPerMM() == 0)
        return;
    const QVector<double>& curve = scan->scanData();
    // Single precision, as the stored areas were computed.
    const double f = static_cast<float>(0.5 / scan->datapointsPerMM());
    // A peakEnd beyond the curve is cut to the last point; the loop pairs k with k + 1, so k stops
    // one before last.
    const int last = std::min(result.peakEnd, curve.size() - 1);
    double area = 0.0;
    for (int k = std::max(result.peakStart, 0); k < last; ++k) {
        area += f * ((BaselinePoint(k, param, scanNo) - curve.at(k))
                     + (BaselinePoint(k + 1, param, scanNo) - curve.at(k + 1)));
    }
    result.area = std::fabs(area);
    result.peakResult.SetResult(result.area, true, TagmVmm, QSTR_TILDE, 2);
}

// Averages the curve over the method's window around the parameter position without using any
// peak. The absolute value is taken of the sum, not of each point.
void Evaluation::CalcPeakAverage(int param, int scanNo)
{
    if (!m_results || param < 0 || param >= m_results->size())
        return;
    TParameterResult& result = (*m_results)[param];
    result.average = 0.0;
    if (result.binResultState < 0)
        return;
    const Scan* scan = scanWithData(scanNo);
    if (!scan) {
        result.binResultState = -10213;
        result.peakResult.SetResult(0.0, false, QString(), QSTR_TILDE, 2);
        return;
    }
    if (!isParameter(param)) {
        logCritical(-2504, QStringLiteral("Method parameter %1is not available").arg(param));
        result.binResultState = -10214;
        result.peakResult.SetResult(0.0, false, QString(), QSTR_TILDE, 2);
        return;
    }
    const QVector<double>& curve = scan->scanData();
    const int r = scan->datapointsPerMM();
    const ParameterData& parameter = method()->parameterList().at(param);
    const double position = parameter.info().position();
    const int size = curve.size();
    // The first point is rounded in mm and then scaled, the last scaled and then truncated.
    const int center = clampToCurve(MMToDatapointRoundOff(position, r), size);
    // For example, position 5.0, left 0.26, right 0.35 and resolution 10: 4.74 rounds to 5 mm and
    // gives first 50, while 53.5 truncates to last 53.
    const int first = std::max(r * MMToDatapointRoundOff(position - parameter.evalInfo().left(), 1), 0);
    const int last = std::min(truncToPoints((position + parameter.evalInfo().right()) * r), size - 1);
    // An empty window falls back to the single point at the rounded position.
    if (first <= last) {
        double sum = 0.0;
        for (int k = first; k <= last; ++k)
            sum += curve.at(k);
        result.average = std::fabs(sum) / (last - first + 1);
        result.peakStart = first;
        result.peakEnd = last;
        result.xPos = center;
    } else {
        result.average = curve.at(center);
        result.peakStart = center;
        result.peakEnd = center;
        result.xPos = center;
    }
    result.peakResult.SetResult(result.average, true, TagmV, QSTR_TILDE, 2);
}

// Runs two passes, absolute parameters first and then those relative to another parameter, so a
// reference from the first pass is ready. Then come the BC ratios, the plug-in's BC hook,
// concentrations with dilution and the AC ratios, each only for parameters whose state is still 0.
void Evaluation::CalcParameters()
{
    const int count = std::min(parameterCount(), m_results ? m_results->size() : 0);
    if (count == 0 || !m_scanPeakLists)
        return;
    const Method* methodData = method();
    int resolution = 1;
    const Scan* current = nullptr;
    int channel = kNoChannel;
    for (const bool relativePass : {false, true}) {
        for (int i = 0; i < count; ++i) {
            const int scanNo = methodData->parameterList().at(i).info().scanNo();
            // channel becomes 1 once a scan definition matches the parameter's scan. It is never
            // reset, so later parameters keep it.
            for (const MethodScanList& definition : methodData->scanList()) {
                if (definition.scanNo() == scanNo)
                    channel = 1;
            }
            // resolution and current carry over from the last parameter whose scan number was
            // found; they start at 1 and null.
            if (const Scan* scan = rawScanNumbered(scanNo)) {
                current = scan;
                resolution = scan->datapointsPerMM();
            }
            calcParameter(i, relativePass, resolution, current, channel);
        }
    }

    for (int i = 0; i < count; ++i) {
        if (m_results->at(i).binResultState == 0)
            CalcRatio(i, false);
    }
    if (m_extension)
        m_extension->ExecuteRatioBCFinished();
    for (int i = 0; i < count; ++i) {
        if (m_results->at(i).binResultState != 0)
            continue;
        // A failed concentration leaves a nonzero state, which skips the dilution step.
        CalcConcentration(i);
        if (m_results->at(i).binResultState == 0)
            CalcDilutionFactor(i);
    }
    for (int i = 0; i < count; ++i) {
        if (m_results->at(i).binResultState == 0)
            CalcRatio(i, true);
    }
}

// Evaluates one parameter if it belongs to this pass. It works out the expected position, picks a
// peak within the tolerance window, sets the borders by base type (1 fixed around the center, 2
// slope search) and computes the peak value.
void Evaluation::calcParameter(int i, bool relativePass, int resolution, const Scan* current,
                               int channel)
{
    const ParameterData& parameter = method()->parameterList().at(i);
    // relativeTo > 0 marks a relative parameter, which is handled only in the second pass.
    if ((parameter.info().relativeTo() > 0) != relativePass)
        return;
    TParameterResult& result = (*m_results)[i];
    const int scanNo = parameter.info().scanNo();
    // Every computation below reads the raw scan at position scanNo - 1.
    if (!rawScanAt(scanNo)) {
        result.noPeak = true;
        result.binResultState = -2506;
        result.scanNo = scanNo;
        return;
    }
    int expected = 0;
    if (!expectedPosition(i, relativePass, resolution, &expected))
        return;
    result.scanNo = scanNo;

    // Tolerance in points: for example, 0.5 mm at 10 points per mm is 5, so an expected 120
    // searches 115..125.
    const int tolerance = MMToDatapointRoundOff(parameter.info().tol(), resolution);
    int peak = -1;
    const int found = FindPeakFromList(&peak, expected - tolerance, expected + tolerance,
                                       parameter.info().highestPeak(), scanNo, channel);
    const ParaEvalData& eval = parameter.evalInfo();
    const TPeak* chosen = nullptr;
    // With no peak (found 0) the value is still computed from default borders with peak -1. A
    // negative code stops here and becomes the parameter's state.
    if (found <= 0) {
        result.noPeak = true;
        result.binResultState = found;
        result.peakIndex = -1;
        result.xPos = expected;
        result.height = 0.0;
        result.area = 0.0;
        result.intensity = 0.0;
        result.average = 0.0;
        // Default borders around the expected position; base types 1 and 2 move them only when a
        // peak was chosen.
        result.peakStart = expected - MMToDatapointRoundOff(eval.left(), resolution);
        result.peakEnd = expected + MMToDatapointRoundOff(eval.right(), resolution);
        if (found < 0)
            return;
    } else {
        chosen = m_scanPeakLists->Peak(scanNo, peak);
        if (!chosen) {
            // The chosen index belongs to a second list of the same scan number.
            result.noPeak = true;
            result.binResultState = -2506;
            return;
        }
        result.peakIndex = peak;
        result.intensity = chosen->yValue;
        result.xPos = chosen->xValue;
    }

    const int size = rawScanAt(scanNo)->scanData().size();
    if (eval.base() == 1) {
        // A missing peak list is logged, but the borders stay as they were.
        if (m_scanPeakLists->PeakList(scanNo) == m_scanPeakLists->PeakListEnd()) {
            logCritical(-2503, QStringLiteral("PeakList of scan %1 not found").arg(scanNo));
        } else if (chosen) {
            result.peakStart = clampToCurve(chosen->center - MMToDatapointRoundOff(eval.left(), resolution), size);
            result.peakEnd = clampToCurve(chosen->center + MMToDatapointRoundOff(eval.right(), resolution), size);
        }
    } else if (eval.base() == 2 && chosen) {
        SearchSlopeBorder(i, peak, kSlopeWidth, scanNo, resolution, channel);
    }
    calcPeakValue(i, chosen ? peak : -1, current, channel);
}

// Absolute parameters use position mm times resolution, rounded by adding 0.5 and truncating; for
// example, 12.34 mm at 10 points per mm gives 123. Relative ones add that offset to the reference
// peak's center.
bool Evaluation::expectedPosition(int i, bool relativePass, int resolution, int* position)
{
    const ParameterData& parameter = method()->parameterList().at(i);
    TParameterResult& result = (*m_results)[i];
    const double offset = resolution * parameter.info().position();
    if (!relativePass) {
        *position = truncToPoints(0.5 + offset);
        return true;
    }
    // The reference must exist and be evaluated already in this pass.
    const int reference = parameter.info().relativeTo() - 1;
    // A reference that is itself relative and does not come before i has not been evaluated in
    // this pass yet, so it is refused with -2506.
    if (!isParameter(reference)
        || (reference >= i && method()->parameterList().at(reference).info().relativeTo() > 0)) {
        result.noPeak = true;
        result.binResultState = -2506;
        result.scanNo = parameter.info().scanNo();
        return false;
    }
    const TParameterResult& referenceResult = m_results->at(reference);
    // A reference without a peak leaves this parameter without a peak but does not change its
    // state.
    if (referenceResult.noPeak) {
        result.noPeak = true;
        return false;
    }
    const TPeak* peak = m_scanPeakLists->Peak(referenceResult.scanNo, referenceResult.peakIndex);
    if (!peak) {
        result.noPeak = true;
        result.binResultState = -2506;
        result.scanNo = parameter.info().scanNo();
        return false;
    }
    *position = truncToPoints(peak->center + offset + 0.5);
    return true;
}

void Evaluation::calcPeakValue(int i, int peak, const Scan* current, int channel)
{
    const ParameterData& parameter = method()->parameterList().at(i);
    TParameterResult& result = (*m_results)[i];
    const int scanNo = parameter.info().scanNo();
    const int base = parameter.evalInfo().base();
    // evalFct 1 gives the height, 2 the area, 4 the average, and any other value the intensity at
    // xPos. Height and area need a base type: base 0 fails with -10104 and negative or reversed
    // borders with -10105.
    switch (parameter.evalInfo().evalFct()) {
    case 1:
        if (base == 0 || result.peakStart < 0 || result.peakEnd < 0) {
            result.peakResult.SetResult(0.0, false, TagmV, QSTR_TILDE, 2);
            result.binResultState = base == 0 ? -10104 : -10105;
            return;
        }
        if (peak >= 0) {
            // Baseline at xPos minus the peak intensity, with the sign flipped for maxima
            // channels. Without a peak the height stays 0 from the no-peak branch.
            result.height = BaselinePoint(result.xPos, i, scanNo) - result.intensity;
            if (!negated(channel))
                result.height = -result.height;
        }
        result.peakResult.SetResult(result.height, true, TagmV, QSTR_TILDE, 2);
        return;
    case 2:
        if (base == 0 || result.peakStart < 0 || result.peakEnd < result.peakStart) {
            result.peakResult.SetResult(0.0, false, TagmVmm, QSTR_TILDE, 2);
            result.binResultState = base == 0 ? -10104 : -10105;
            return;
        }
        if (peak >= 0)
            CalcPeakArea(i, scanNo);
        result.peakResult.SetResult(result.area, true, TagmVmm, QSTR_TILDE, 2);
        return;
    case 4:
        CalcPeakAverage(i, scanNo);
        return;
    default:
        // Without a peak, the intensity is read from current at the expected position. current
        // comes from an earlier parameter when this one's scan number was not found.
        if (peak < 0 && current && result.xPos >= 0 && result.xPos < current->scanData().size())
            result.intensity = current->scanData().at(result.xPos);
        result.height = result.intensity;
        result.peakResult.SetResult(result.height, true, TagmV, QSTR_TILDE, 2);
        return;
    }
}

// --- ratios, concentrations and results -------------------------------------

void Evaluation::CalcRatio(int param, bool ac)
{
    // Computes the BC ratio (peak value over the partner's peak value) or the AC ratio (diluted
    // concentration over the partner's diluted concentration). fct 0 or -1 copies the numerator; 1
    // adds a constant to the denominator, 2 multiplies by it, and 3 and 4 add or subtract a third
    // parameter's value.
    if (!isParameter(param) || !m_results || param >= m_results->size())
        return;
    const ParameterData& parameter = method()->parameterList().at(param);
    const ParaEvalRatioData& definition = ac ? parameter.evalRatioAC() : parameter.evalRatioBC();
    TParameterResult& result = (*m_results)[param];
    CalcResult& target = ac ? result.ratioAc : result.ratioBc;
    const CalcResult& numerator = ac ? result.concentrationWithDilutionFactor : result.peakResult;
    const int fct = definition.fct();
    const int precision = result.format;

    if (fct <= 0) {
        if (fct == 0 || fct == -1) {
            target = numerator;
        } else {
            target.SetResult(0.0, false, QString(), QSTR_TILDE, precision);
            result.binResultState = -2006;
        }
        return;
    }
    // ratioWith and the first part of par are 1-based parameter numbers; 0 or a number past the
    // list fails with -2006.
    const int partner = definition.ratioWith() > 0 ? definition.ratioWith() - 1 : -1;
    if (!isParameter(partner) || partner >= m_results->size()) {
        result.binResultState = -2006;
        return;
    }
    const int partnerState = m_results->at(partner).binResultState;
    // For AC, a partner above (-10202) or below (-10201) its calibration range gives -10216 or
    // -10218, which calcBinResult shows as n/c normal.
    if (ac && (partnerState == -10202 || partnerState == -10201)) {
        result.binResultState = partnerState == -10202 ? -10216 : -10218;
        return;
    }
    // par is split on ';'. For fct 3 and 4 its first part names the third parameter. Otherwise its
    // second part is the constant, so "x;2.5" gives 2.5, and fewer than two parts leave the
    // constant at 0.
    const QStringList parts = definition.par().split(QLatin1Char(';'), Qt::KeepEmptyParts);
    double constant = 0.0;
    double third = 0.0;
    if (fct == 3 || fct == 4) {
        bool ok = false;
        const int position = parts.first().toInt(&ok, 10);
        if (!ok || position < 1 || !isParameter(position - 1) || position - 1 >= m_results->size()) {
            result.binResultState = -2006;
            return;
        }
        if (partnerState == -10202 || partnerState == -10201) {
            result.binResultState = partnerState == -10202 ? -10217 : -10219;
            return;
        }
        const TParameterResult& thirdResult = m_results->at(position - 1);
        // A third parameter without a peak leaves both the target and the state as they were.
        if (thirdResult.noPeak)
            return;
        third = (ac ? thirdResult.peakResult : thirdResult.concentrationWithDilutionFactor).value;
    } else if (parts.size() >= 2) {
        bool ok = false;
        constant = parts.at(1).toDouble(&ok);
        if (!ok) {
            result.binResultState = -2006;
            return;
        }
    }
    if (fct > 4) {
        target.SetResult(0.0, false, QString(), QSTR_TILDE, precision);
        result.binResultState = -2006;
        return;
    }
    const TParameterResult& partnerResult = m_results->at(partner);
    const double denominator =
        (ac ? partnerResult.concentrationWithDilutionFactor : partnerResult.peakResult).value;
    double divisor = 0.0;
    switch (fct) {
    case 1: divisor = constant + denominator; break;
    case 2: divisor = constant * denominator; break;
    case 3: divisor = denominator + third; break;
    default: divisor = denominator - third; break;
    }
    // A zero divisor, for example fct 1 with constant -2 and a partner value of 2, fails with
    // -2006 and leaves the target unchanged.
    if (divisor == 0.0) {
        result.binResultState = -2006;
        return;
    }
    // Validity follows the numerator, and the unit stays empty.
    target.SetResult(numerator.value / divisor, numerator.valid, QString(), QSTR_TILDE, precision);
}

// Inverts the calibration curve at y = ratioBc. fct 0 copies the ratio, 1 is linear, 2 Rodbard, 5
// exponential and 6 logarithmic; any other value fails with -10104.
void Evaluation::CalcConcentration(int param)
{
    if (!isParameter(param) || !m_results || param >= m_results->size())
        return;
    const ParaEvalCalData& calibration = method()->parameterList().at(param).evalCal();
    TParameterResult& result = (*m_results)[param];
    const double y = result.ratioBc.value;

    // Only four coefficients exist; further parts are ignored.
    double p[4] = {0.0, 0.0, 0.0, 0.0};
    const QStringList parts = calibration.functionParameter().split(QLatin1Char(';'), Qt::KeepEmptyParts);
    // A part that does not parse reads as 0.
    for (int k = 0; k < parts.size() && k < 4; ++k)
        p[k] = parts.at(k).toDouble();

    double x = 0.0;
    int state = 0;
    switch (calibration.fct()) {
    case 0:
        result.concentration.SetResult(y, result.ratioBc.valid, result.ratioBc.unit, QSTR_TILDE, 2);
        return;
    case 1: state = LinearInvers(y, p[0], p[1], &x); break;
    case 2: state = RodbardInvers(y, p[0], p[1], p[2], p[3], &x); break;
    case 5: state = ExponentInvers(y, p[0], p[1], p[2], &x); break;
    case 6: state = LogarithmusInvers(y, p[0], p[1], p[2], &x); break;
    default:
        result.binResultState = -10104;
        return;
    }
    // A negative state stores 0 as an invalid concentration and becomes the parameter's state, so
    // the later steps skip it.
    if (state < 0)
        x = 0.0;
    result.binResultState = state;
    result.format = calibration.format();
    result.concentration.SetResult(x, state == 0, calibration.unit(), QSTR_TILDE, result.format);
}

// Solves y = p0 + p1*x for x; for example, y 7, p0 1 and p1 2 give 3.
int Evaluation::LinearInvers(double y, double p0, double p1, double* x)
{
    if (p1 == 0.0) {
        if (x)
            *x = 0.0;
        return -10200;
    }
    if (x)
        *x = (y - p0) / p1;
    return 0;
}

// Solves y = p3 + (p0 - p3)/(1 + (x/p2)^p1) for x. y must lie strictly between p0 and p3, and
// which side counts as low or high depends on which of the two is larger. For example, p0 0, p3
// 10, p1 1, p2 5 and y 5 give x 5.
int Evaluation::RodbardInvers(double y, double p0, double p1, double p2, double p3, double* x)
{
    if (x)
        *x = 0.0;
    if (p1 == 0.0)
        return -10200;
    if (p0 < p3) {
        if (y <= p0)
            return -10201;
        if (y >= p3)
            return -10202;
    } else {
        if (y <= p3)
            return -10202;
        if (y >= p0)
            return -10201;
    }
    if (x)
        *x = p2 * std::pow((p0 - y) / (y - p3), 1.0 / p1);
    return 0;
}

// Solves y = p0 + p1*e^(p2*x). t = (y - p0)/p1 must be positive, and a y on the wrong side of p0
// gives -10201 or -10202 depending on the sign of p2. For example, p0 1, p1 2, p2 1 and y 1 + 2e
// give x 1.
int Evaluation::ExponentInvers(double y, double p0, double p1, double p2, double* x)
{
    if (x)
        *x = 0.0;
    if (p1 == 0.0 || p2 == 0.0)
        return -10206;
    const bool beyond = (p1 > 0 && y <= p0) || (p1 < 0 && y >= p0);
    if (p2 > 0 && beyond)
        return -10201;
    if (p2 < 0 && beyond)
        return -10202;
    const double t = (y - p0) / p1;
    if (t <= 0)
        return -10206;
    if (x)
        *x = std::log(t) / p2;
    return 0;
}

// Solves y = p0 + p1*ln(x + p2); for example, p0 0, p1 1, p2 1 and y 0 give x 0.
int Evaluation::LogarithmusInvers(double y, double p0, double p1, double p2, double* x)
{
    if (x)
        *x = 0.0;
    if (p1 == 0.0)
        return -10207;
    if (x)
        *x = std::exp((y - p0) / p1) - p2;
    return 0;
}

// The factor is 1 unless the parameter applies dilution and its scan definition names a sample; if
// several samples share that number, the last one wins. An invalid concentration leaves the
// diluted value untouched.
void Evaluation::CalcDilutionFactor(int param)
{
    if (!isParameter(param) || !m_results || param >= m_results->size())
        return;
    const Method* methodData = method();
    const ParameterData& parameter = methodData->parameterList().at(param);
    TParameterResult& result = (*m_results)[param];
    double factor = 1.0;
    if (parameter.applyDilutionFactor()) {
        const QList<MethodScanList>& scans = methodData->scanList();
        const auto definition = std::find_if(scans.cbegin(), scans.cend(), [&](const MethodScanList& d) {
            return d.scanNo() == parameter.info().scanNo();
        });
        if (definition != scans.cend() && definition->sampleNo() != 0) {
            for (const MethodSampleList& sample : methodData->sampleList()) {
                if (sample.sampleNo() == definition->sampleNo())
                    factor = sample.dilutionFactor();
            }
        }
    }
    if (result.concentration.valid) {
        result.concentrationWithDilutionFactor.SetResult(factor * result.concentration.value, true,
                                                         result.concentration.unit, QSTR_TILDE,
                                                         result.format);
    }
}

void Evaluation::EvaluateParameterResults()
{
    if (!m_results)
        return;
    const int count = std::min(parameterCount(), m_results->size());
    for (int i = 0; i < count; ++i)
        calcBinResult(i);
}

// Bins are tested in order: the first bin whose limit exceeds ratioAc wins, and the last bin takes
// the rest. For example, limits 1 and 5 with three bins put 3 into bin 2. paramBinNo is 1-based,
// and an empty bin list gives -10108 and INVALID.
void Evaluation::calcBinResult(int i)
{
    const ParameterData& parameter = method()->parameterList().at(i);
    TParameterResult& result = (*m_results)[i];
    const QList<ParaBinData>& bins = parameter.binList();
    const int n = bins.size();
    const int state = result.binResultState;
    result.binResult.clear();
    result.paramBinNo = -1;
    if (n == 0) {
        result.binResultState = -10108;
        result.paramBinNo = 0;
        result.binResult = QSTR_INVALID;
        return;
    }
    int bin = n - 1;
    // When AC is off (fct 0), a below-range state still takes the first bin and an above-range
    // state the last. Any other error gives INVALID with no bin.
    if (state < 0 && parameter.evalRatioAC().fct() == 0) {
        if (state == -10201) {
            bin = 0;
        } else if (state != -10202) {
            result.binResult = QSTR_INVALID;
            return;
        }
    } else if (state < 0) {
        if (state == -10202) {
            result.binResult = NCHighTxt;
            result.paramBinNo = NCHigh;
        } else if (state == -10201) {
            result.binResult = NCLowTxt;
            result.paramBinNo = NCLow;
        } else if (state >= -10219 && state <= -10216) {
            result.binResult = NCNormalTxt;
            result.paramBinNo = NCNormal;
        } else {
            result.binResult = QSTR_TILDE;
        }
        return;
    } else {
        const double value = result.ratioAc.value;
        for (int e = 0; e < n - 1; ++e) {
            if (value < bins.at(e).limit()) {
                bin = e;
                break;
            }
        }
    }
    result.binResult = bins.at(bin).result();
    // A bin text starting with '#' is replaced by the formatted AC ratio, with its unit added only
    // for state 0.
    if (startsWithHash(result.binResult)) {
        const CalcResult& ratio = result.ratioAc;
        result.binResult = state == 0 && !ratio.unit.isEmpty()
            ? QStringLiteral("%1 %2").arg(ratio.text, ratio.unit)
            : ratio.text;
    }
    result.paramBinNo = bin + 1;
}

// The first row of the final evaluation matrix whose conditions all hold decides the method
// result. A positive condition needs exactly that bin, a negative one any bin except its absolute
// value and -1, and zero accepts anything. For example, conditions (2, -1) match bins (2, 3) but
// not (2, 1).
int Evaluation::EvaluateMethodResult()
{
    if (!m_runResult || !method())
        return 0;
    const int count = std::min(parameterCount(), m_results->size());
    for (const FinalEvalResultRow& row : method()->finalEvaluationMatrix()) {
        bool match = true;
        for (int i = 0; i < count && match; ++i) {
            // A short row leaves the remaining parameters free.
            const qint64 condition = i < row.condition().size() ? row.condition().at(i).second : 0;
            const qint64 binNo = m_results->at(i).paramBinNo;
            if (condition > 0)
                match = binNo == condition;
            else if (condition < 0)
                match = binNo != -condition && binNo != -1;
        }
        if (!match)
            continue;
        m_runResult->SetMethodResult(row.result());
        // A result such as "#2" takes the bin text of parameter 2; a number that does not parse or
        // is out of range keeps the row's text.
        if (startsWithHash(row.result())) {
            bool ok = false;
            const int n = QString(row.result()).remove(QLatin1Char('#')).toInt(&ok, 10);
            if (ok && n > 0 && n <= count)
                m_runResult->SetMethodResult(m_results->at(n - 1).binResult);
        }
        return 1;
    }
    m_runResult->SetMethodResult(QSTR_INVALID);
    return 0;
}

// --- helpers -----------------------------------------------------------------

const Method* Evaluation::method() const
{
    return m_run ? m_run->methodData() : nullptr;
}

int Evaluation::parameterCount() const
{
    const Method* methodData = method();
    return methodData ? methodData->parameterList().size() : 0;
}

bool Evaluation::isParameter(int position) const
{
    return position >= 0 && position < parameterCount();
}

// scanNo is a 1-based position in the raw data, not the scan's own number; rawScanNumbered looks
// up by number instead.
const Scan* Evaluation::rawScanAt(int scanNo) const
{
    const RawData* raw = m_run ? m_run->rawData() : nullptr;
    if (!raw || scanNo < 1 || scanNo > raw->scans().size())
        return nullptr;
    return &raw->scans().at(scanNo - 1);
}

const Scan* Evaluation::scanWithData(int scanNo) const
{
    const Scan* scan = rawScanAt(scanNo);
    if (scan && !scan->scanData().isEmpty())
        return scan;
    // Logs -2502 for a missing or empty scan; the caller only gets null.
    logCritical(-2502, QStringLiteral("Scan data of scan no %1is not available").arg(scanNo));
    return nullptr;
}

const Scan* Evaluation::rawScanNumbered(int scanNo) const
{
    const RawData* raw = m_run ? m_run->rawData() : nullptr;
    if (!raw)
        return nullptr;
    for (const Scan& scan : raw->scans()) {
        if (scan.scanNo() == scanNo)
            return &scan;
    }
    return nullptr;
}

bool Evaluation::negated(int channel) const
{
    // Channels outside 0..3, kNoChannel included, count as minima channels.
    return channel < 0 || channel > 3 || m_channels[channel].positivePeaks == 0;
}

void Evaluation::logCritical(int code, const QString& text) const
{
    qCritical().noquote() << KtMathGlobal::ModuleId() << code << text;
}
