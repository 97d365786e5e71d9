/*
 * Holds one sample of a method as plain fields with getters and setters. The method header keeps a
 * list of these, and the JSON export writes each field out.
 */
#ifndef DATAHANDLING_METHODSAMPLELIST_H
#define DATAHANDLING_METHODSAMPLELIST_H

#include <QString>

// One sample of the cassette as a method defines it.
class MethodSampleList
{
public:
    int sampleNo() const { return m_sampleNo; }
    void setSampleNo(int value) { m_sampleNo = value; }
    QString sampleName() const { return m_sampleName; }
    void setSampleName(const QString& value) { m_sampleName = value; }
    bool isDilutionAllowed() const { return m_isDilutionAllowed; }
    void setDilutionAllowed(bool value) { m_isDilutionAllowed = value; }
    bool isIncubationSwitchOffAllowed() const { return m_isIncubationSwitchOffAllowed; }
    void setIncubationSwitchOffAllowed(bool value) { m_isIncubationSwitchOffAllowed = value; }
    double dilutionFactor() const { return m_dilutionFactor; }
    void setDilutionFactor(double value) { m_dilutionFactor = value; }
    // Seconds.
    int incuTime() const { return m_incuTime; }
    void setIncuTime(int value) { m_incuTime = value; }
    QString ipmText() const { return m_ipmText; }
    void setIpmText(const QString& value) { m_ipmText = value; }

private:
    // -1 until a sample number is read.
    int m_sampleNo = -1;
    QString m_sampleName;
    bool m_isDilutionAllowed = false;
    bool m_isIncubationSwitchOffAllowed = false;
    // A factor of 1.0 leaves the value unchanged until the method sets another.
    double m_dilutionFactor = 1.0;
    // Zero seconds when the method gives no incubation.
    int m_incuTime = 0;
    QString m_ipmText;
};

#endif // DATAHANDLING_METHODSAMPLELIST_H
