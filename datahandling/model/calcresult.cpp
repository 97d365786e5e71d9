#include "datahandling/model/calcresult.h"

#include <algorithm>

namespace {
// The precision comes from a method card; a double has no more decimals to
// show, and a huge count would make the text itself huge.
const int MaximumPrecision = 17;
}

void CalcResult::SetResult(double newValue, bool newValid, const QString& newUnit,
                           const QString& invalidText, int newPrecision)
{
    value = newValue;
    valid = newValid;
    unit = newUnit;
    precision = newPrecision < 0 ? 2 : std::min(newPrecision, MaximumPrecision);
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
