/*
 * Adds samples to a run's raw data, either by plain append or by number with replacement.
 */
#include "datahandling/model/rawdata.h"

void RawData::setSampleData(int sampleNo, const QByteArray& image, double temperature,
                            double temperatureAmbient, double relativeHumidityAmbient)
{
    // Builds a fresh sample, so its external temperature keeps the not-measured default.
    RawDataSample sample;
    sample.setSampleNo(sampleNo);
    sample.setImage(image);
    sample.setTemperature(temperature);
    sample.setTemperatureAmbient(temperatureAmbient);
    sample.setRelativeHumidityAmbient(relativeHumidityAmbient);
    // Appends even when a sample with the same number is already stored.
    m_samples.append(sample);
}

bool RawData::setSampleDataItem(const RawDataSample& sample)
{
    // Sample numbers start at 1, so 0 and negative numbers are refused without changing the list.
    if (sample.sampleNo() < 1)
        return false;
    bool replaced = false;
    // The loop does not stop at the first hit, so every stored duplicate of that number is
    // overwritten.
    for (RawDataSample& stored : m_samples) {
        if (stored.sampleNo() == sample.sampleNo()) {
            stored = sample;
            replaced = true;
        }
    }
    if (!replaced)
        m_samples.append(sample);
    return true;
}
