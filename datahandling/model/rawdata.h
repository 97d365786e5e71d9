#ifndef DATAHANDLING_RAWDATA_H
#define DATAHANDLING_RAWDATA_H

#include <QByteArray>
#include <QList>
#include <QVector>

#include "datahandling/model/rawdatasample.h"
#include "datahandling/model/scan.h"

// The measured curves and samples of a run.
class RawData
{
public:
    // The measurement keeps the curve of scan n at index n - 1.
    const QVector<Scan>& scans() const { return m_scans; }
    QVector<Scan>& scans() { return m_scans; }
    const QList<RawDataSample>& samples() const { return m_samples; }
    QList<RawDataSample>& samples() { return m_samples; }

    // Appends a sample without an external temperature.
    void setSampleData(int sampleNo, const QByteArray& image, double temperature,
                       double temperatureAmbient, double relativeHumidityAmbient);
    // Replaces every sample of that number, or appends; false for a number below 1.
    bool setSampleDataItem(const RawDataSample& sample);

private:
    QVector<Scan> m_scans;
    QList<RawDataSample> m_samples;
};

#endif // DATAHANDLING_RAWDATA_H
