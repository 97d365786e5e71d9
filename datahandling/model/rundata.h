/*
 * Holds the header fields of a run as plain values with getters and setters, with no logic of its
 * own. Through its meta-type declaration a RunData can travel in a QVariant or a queued signal.
 */
#ifndef DATAHANDLING_RUNDATA_H
#define DATAHANDLING_RUNDATA_H

#include <QMetaType>
#include <QString>

// Header data of a run.
class RunData
{
public:
    RunData();

    QString testSampleId() const { return m_testSampleId; }
    void setTestSampleId(const QString& value) { m_testSampleId = value; }
    QString userId() const { return m_userId; }
    void setUserId(const QString& value) { m_userId = value; }
    // "yyyy-MM-dd hh:mm:ss"
    QString createDate() const { return m_createDate; }
    void setCreateDate(const QString& value) { m_createDate = value; }
    QString deviceId() const { return m_deviceId; }
    void setDeviceId(const QString& value) { m_deviceId = value; }
    QString serialNo() const { return m_serialNo; }
    void setSerialNo(const QString& value) { m_serialNo = value; }
    QString iswId() const { return m_iswId; }
    void setIswId(const QString& value) { m_iswId = value; }
    QString iswVersion() const { return m_iswVersion; }
    void setIswVersion(const QString& value) { m_iswVersion = value; }
    int runNumber() const { return m_runNumber; }
    void setRunNumber(int value) { m_runNumber = value; }
    bool incuTimeSwitchOff() const { return m_incuTimeSwitchOff; }
    void setIncuTimeSwitchOff(bool value) { m_incuTimeSwitchOff = value; }
    QString dilutionInput() const { return m_dilutionInput; }
    void setDilutionInput(const QString& value) { m_dilutionInput = value; }

private:
    QString m_testSampleId;
    QString m_userId;
    QString m_createDate;
    QString m_deviceId;
    QString m_serialNo;
    QString m_iswId;
    QString m_iswVersion;
    // Stays -1 until a run number is set, so -1 marks a run that never got one.
    int m_runNumber = -1;
    // Starts false, so the incubation time counts unless a caller switches it off.
    bool m_incuTimeSwitchOff = false;
    QString m_dilutionInput;
};

// Only the compile-time half of the registration. The runtime call that queued connections need is
// in rundata.cpp.
Q_DECLARE_METATYPE(RunData)

#endif // DATAHANDLING_RUNDATA_H
