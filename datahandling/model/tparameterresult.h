#ifndef DATAHANDLING_TPARAMETERRESULT_H
#define DATAHANDLING_TPARAMETERRESULT_H

#include <QString>

#include "datahandling/model/calcresult.h"

// The result of one evaluation parameter; the evaluation writes it directly.
class TParameterResult
{
public:
    TParameterResult();
    // Clears every value; the isSet flags of the first five values stay.
    void Reset();

    int peakIndex = -1;
    int scanNo = 0;
    double intensity = 0.0;
    int peakStart = 0;
    int peakEnd = 0;
    double area = 0.0;
    double height = 0.0;
    double average = 0.0;
    QString binResult;
    int paramBinNo = 0;
    // Negative for a parameter without an evaluable peak.
    int binResultState = 0;
    bool noPeak = false;
    int format = 2;
    int xPos = 0;
    CalcResult peakResult;
    CalcResult ratioBc;
    CalcResult concentration;
    CalcResult ratioAc;
    CalcResult concentrationWithDilutionFactor;
    // The ratios as first evaluated, saved when a math extension replaces them.
    CalcResult ratioBcOrg;
    CalcResult ratioAcOrg;
};

#endif // DATAHANDLING_TPARAMETERRESULT_H
