/*
 * Sets every field of a parameter result to its start value. The constructor calls Reset(), so a
 * new record gets the same values.
 */
#include "datahandling/model/tparameterresult.h"

TParameterResult::TParameterResult()
{
    Reset();
}

void TParameterResult::Reset()
{
    peakIndex = -1;
    scanNo = 0;
    intensity = 0.0;
    peakStart = 0;
    peakEnd = 0;
    area = 0.0;
    height = 0.0;
    average = 0.0;
    binResult.clear();
    paramBinNo = 0;
    binResultState = 0;
    noPeak = false;
    format = 2;
    xPos = 0;
    for (CalcResult* result : {&peakResult, &ratioBc, &concentration, &ratioAc,
                               &concentrationWithDilutionFactor, &ratioBcOrg, &ratioAcOrg})
        result->Reset();
    // Only the two saved original ratios have isSet cleared here, on top of their own Reset().
    ratioBcOrg.isSet = false;
    ratioAcOrg.isSet = false;
}
