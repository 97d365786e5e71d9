/*
 * Stores and returns the external temperature reading together with its unit.
 */
#include "datahandling/model/rawdatasample.h"

void RawDataSample::setExternalTemperature(double value, const QString& unit)
{
    m_temperatureExternal = value;
    m_temperatureExternalUnit = unit;
}

// A null unit pointer just skips the unit copy.
double RawDataSample::temperatureExternal(QString* unit) const
{
    if (unit)
        *unit = m_temperatureExternalUnit;
    return m_temperatureExternal;
}
