#include "datahandling/model/calcresult.h"

void CalcResult::SetResult(double newValue, bool newValid, const QString& newUnit,
                           const QString& invalidText, int newPrecision)
{
    value = newValue;
    valid = newValid;
    unit = newUnit;
    precision = newPrecision < 0 ? 2 : newPrecision;
    text = valid ? QString::number(value, 'f', precision) : invalidText;
}

void CalcResult::Reset()
{
    value = 0.0;
    valid = false;
    unit.clear();
    text.clear();
    precision = 2;
}
