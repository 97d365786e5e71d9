/*
 * Holds one measured sample: its number, its image bytes and up to four climate readings. Each
 * reading starts at a fixed not-measured value until a setter replaces it.
 */
#ifndef DATAHANDLING_RAWDATASAMPLE_H
#define DATAHANDLING_RAWDATASAMPLE_H

#include <QByteArray>
#include <QString>

// One measured sample: its image and the climate when it was taken.
// -301.0 (temperatures) and -2.0 (humidity) mark values not measured.
class RawDataSample
{
public:
    // -301.0 lies below absolute zero in Celsius, so it cannot be a real temperature reading.
    static constexpr double NotMeasuredTemperature = -301.0;
    // -2.0 cannot be a relative humidity.
    static constexpr double NotMeasuredHumidity = -2.0;

    int sampleNo() const { return m_sampleNo; }
    void setSampleNo(int value) { m_sampleNo = value; }
    QByteArray image() const { return m_image; }
    void setImage(const QByteArray& value) { m_image = value; }
    double temperature() const { return m_temperature; }
    void setTemperature(double value) { m_temperature = value; }
    double temperatureAmbient() const { return m_temperatureAmbient; }
    void setTemperatureAmbient(double value) { m_temperatureAmbient = value; }
    double relativeHumidityAmbient() const { return m_relativeHumidityAmbient; }
    void setRelativeHumidityAmbient(double value) { m_relativeHumidityAmbient = value; }
    void setExternalTemperature(double value, const QString& unit);
    // Copies the unit into *unit when given.
    double temperatureExternal(QString* unit) const;

private:
    // 0 until set, and RawData::setSampleDataItem refuses sample numbers below 1.
    int m_sampleNo = 0;
    QByteArray m_image;
    double m_temperature = NotMeasuredTemperature;
    double m_temperatureAmbient = NotMeasuredTemperature;
    double m_relativeHumidityAmbient = NotMeasuredHumidity;
    // Set only through setExternalTemperature, together with its unit, which stays empty until
    // then.
    double m_temperatureExternal = NotMeasuredTemperature;
    QString m_temperatureExternalUnit;
};

#endif // DATAHANDLING_RAWDATASAMPLE_H
