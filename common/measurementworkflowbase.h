/*
 * Abstract interface of the measurement workflow: init() receives the service and data
 * collections, then the start, stop and incubation calls drive a run while the signals report
 * progress, results and notifications back. Concrete workflows implement every pure virtual; the
 * base supplies only QObject and the signals.
 */
#ifndef MEASUREMENTWORKFLOWBASE_H
#define MEASUREMENTWORKFLOWBASE_H

#include <QObject>
#include <QString>
#include <QVariant>

class ServiceCollectionBase;
class DataCollectionBase;
class Method;
class RunInfo;
class KT7ErrorInfo;

class MeasurementWorkflowBase : public QObject
{
    Q_OBJECT
public:
    explicit MeasurementWorkflowBase(QObject* parent = nullptr);

    virtual bool init(ServiceCollectionBase* services, DataCollectionBase* data) = 0;
    virtual bool startMeasurement(const Method* method, int measurementMode) = 0;
    virtual void stopMeasurement() = 0;
    virtual bool startRun() = 0;
    virtual void setTestSampleId(const QString& sampleId) = 0;
    virtual bool readMethodFromBarcodeCard(const QString& code) = 0;
    virtual void readMethodFromBarcodeCardCanceled() = 0;
    virtual void skipIncubation() = 0;
    virtual void stopIncubation() = 0;
    virtual int getIncubationDurationInSeconds() const = 0;
    virtual int getIncubationProgressInPercent() const = 0;
    virtual bool incubationSwitchOffAllowed() const = 0;
    virtual RunInfo* runInfo() const = 0;
    virtual bool hasTestIncubationTime() const = 0;
    virtual void startUpdateMeasurementProcess() = 0;
    virtual int getTestProgressInPercent() const = 0;
    virtual int runNumber() const = 0;
    virtual bool startCalibration() = 0;
    virtual const KT7ErrorInfo* lastError() const = 0;
    virtual int workstep() = 0;
    // Takes the same QVariant that methodBarcodeCardDetected carries, so that signal can be
    // connected straight to it.
    virtual void onReadMethodFromBarcodeCardDetected(const QVariant& method) = 0;

signals:
    void methodBarcodeCardDetected(const QVariant& method);
    void newTestSampleId(const QString& testSampleId);
    // Carries both the percentage and the seconds, the two values getIncubationProgressInPercent()
    // and getIncubationDurationInSeconds() return.
    void incubationStatusChanged(int percent, int seconds);
    void incubationFinished();
    void testStatusChanged(int percent);
    void testFinished();
    void processFinished(bool status);
    // Errors travel here as a QVariant, while lastError() returns a KT7ErrorInfo pointer.
    void calibrationFinished(bool status, QVariant error);
    void showNotification(const QVariant& error);
};

#endif // MEASUREMENTWORKFLOWBASE_H
