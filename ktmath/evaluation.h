#ifndef KTMATH_EVALUATION_H
#define KTMATH_EVALUATION_H

#include <QString>
#include <QVector>

#include "common/kt7errorinfo.h"
#include "ktmath/channeldata.h"

class CalcResult;
class MathExtension;
class MathExtensionLoader;
class Method;
class ParameterData;
class RunInfo;
class RunResult;
class Scan;
class ScanPeakListData;
class TParameterResult;

// Turns the raw scans of one run into parameter and method results, written in
// place into the run's result. States are integer codes kept per parameter in
// binResultState: 0 while all is well, negative once a step failed; later
// steps handle only parameters still at 0. Parameters, ratio partners and
// scans are referred to by 1-based position; every reference from the method
// is checked, because methods come from cards and the studio.
class Evaluation
{
public:
    static const QString QSTR_INVALID;
    static const QString QSTR_TILDE;
    static const QString TagmV;
    static const QString TagmVmm;
    static const QString NCNormalTxt;
    static const QString NCLowTxt;
    static const QString NCHighTxt;
    static constexpr int NCNormal = 20001;
    static constexpr int NCLow = 20002;
    static constexpr int NCHigh = 20003;

    Evaluation();
    ~Evaluation();

    Evaluation(const Evaluation&) = delete;
    Evaluation& operator=(const Evaluation&) = delete;

    bool Initialize(const QString& names, bool enabled, const QString& folder);
    KT7ErrorInfo lastError() const { return m_error; }

    // Resets the run's results and attaches the plug-in its method names;
    // false when that plug-in is not loaded.
    bool AttachRawData(RunInfo* run);
    void AttachExtension(MathExtension* extension) { m_extension = extension; }
    bool DetachRawData();
    int EvalData();
    void ClearParameterResultList();

    // Peak search and parameter values.
    int FindPeakFromList(int* peak, int iStartPos, int iEndPos, bool LargestPeak, int scanNo,
                         int channel);
    int CalcSlope(double* slope, int position, int width, int scanNo, int channel);
    void SearchSlopeBorder(int param, int peak, int width, int scanNo, int resolution, int channel);
    double BaselinePoint(int position, int param, int scanNo);
    void CalcPeakArea(int param, int scanNo);
    void CalcPeakAverage(int param, int scanNo);
    static int MMToDatapointRoundOff(double mm, int resolution);
    void CalcParameters();

    // Ratios, concentrations and results.
    void CalcRatio(int param, bool ac);
    void CalcConcentration(int param);
    static int LinearInvers(double y, double p0, double p1, double* x);
    static int RodbardInvers(double y, double p0, double p1, double p2, double p3, double* x);
    static int ExponentInvers(double y, double p0, double p1, double p2, double* x);
    static int LogarithmusInvers(double y, double p0, double p1, double p2, double* x);
    void CalcDilutionFactor(int param);
    void EvaluateParameterResults();
    int EvaluateMethodResult();

    const ScanPeakListData* scanPeakLists() const { return m_scanPeakLists; }

private:
    const Method* method() const;
    int parameterCount() const;
    bool isParameter(int position) const;
    // The raw scan at position scanNo - 1, or null.
    const Scan* rawScanAt(int scanNo) const;
    // The raw scan at position scanNo - 1 when it has a curve, else null with a critical line.
    const Scan* scanWithData(int scanNo) const;
    // The first raw scan with that number, or null.
    const Scan* rawScanNumbered(int scanNo) const;
    bool negated(int channel) const;
    int fillPeakLists();
    void logPeaks() const;
    void logParameters() const;
    // One parameter of CalcParameters; resolution, scan and channel carry over.
    void calcParameter(int i, bool relativePass, int resolution, const Scan* current, int channel);
    bool expectedPosition(int i, bool relativePass, int resolution, int* position);
    void calcPeakValue(int i, int peak, const Scan* current, int channel);
    void calcBinResult(int i);
    void logCritical(int code, const QString& text) const;

    ScanPeakListData* m_scanPeakLists = nullptr;
    RunResult* m_runResult = nullptr;
    RunInfo* m_run = nullptr;
    QVector<TParameterResult>* m_results = nullptr;
    MathExtension* m_extension = nullptr;
    MathExtensionLoader* m_loader = nullptr;
    ChannelData m_channels[4];
    KT7ErrorInfo m_error;
};

#endif // KTMATH_EVALUATION_H
