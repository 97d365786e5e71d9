/*
 * Declares the run header view: each property maps a fixed name to a getter, and parameters is
 * filled from the run's results.
 */
#ifndef DATAHANDLING_COMPLETERESULT_H
#define DATAHANDLING_COMPLETERESULT_H

#include <QList>
#include <QString>

#include "datahandling/model/completeresultparameter.h"
#include "datahandling/model/resultbase.h"

// Read-only view of a run's header, with one view per parameter result.
class CompleteResult : public ResultBase
{
    // Q_GADGET with READ-only properties lets callers fetch values by property name through the
    // meta-object, without a QObject.
    Q_GADGET
    Q_PROPERTY(QString User READ user)
    Q_PROPERTY(int RunNo READ runNo)
    Q_PROPERTY(QString Date READ date)
    Q_PROPERTY(QString TestName READ testName)
    Q_PROPERTY(QString ProductID READ productId)
    Q_PROPERTY(QString LotID READ lotId)
    Q_PROPERTY(QString ExpiryDate READ expiryDate)
    Q_PROPERTY(QString SampleID READ sampleID)
    Q_PROPERTY(QString Result READ result)
public:
    // Holds no run; parameters stays empty until setRunInfo succeeds.
    CompleteResult() = default;
    explicit CompleteResult(const RunInfo& run);
    ~CompleteResult() override = default;

    // Shows a copy of the run; false without a run.
    bool setRunInfo(const RunInfo* run);

    QString user() const;
    int runNo() const;
    QString date() const;
    QString testName() const;
    QString productId() const;
    QString lotId() const;
    QString expiryDate() const;
    QString sampleID() const;
    QString result() const;

    // Public, so callers may change it; it is replaced whenever the run is set.
    QList<CompleteResultParameter> parameters;

private:
    void makeParameterViews();
    const RunData& runData() const;
    const MethodInfo& methodInfo() const;
};

#endif // DATAHANDLING_COMPLETERESULT_H
