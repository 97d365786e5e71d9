#ifndef DATAHANDLING_DATAMODEL_H
#define DATAHANDLING_DATAMODEL_H

#include <QString>
#include <QVariant>

#include "common/datacollectionbase.h"
#include "datahandling/model/method.h"
#include "datahandling/model/rundata.h"

// The method and run data of the run being prepared.
class DataModel : public DataCollectionBase
{
    Q_OBJECT
public:
    explicit DataModel(QObject* parent = nullptr);

    bool init() override;
    const Method* currentMethod() const override;
    const RunData* currentRunData() const override;
    Method* currentMethod() override;
    // A null or empty variant empties the method.
    void setCurrentMethod(const QVariant& method) override;
    void setCurrentSampleId(const QString& sampleId) override;
    void setCurrentSkipIncubation(bool& skip) override;
    void setCurrentUserId(const QString& userId) override;
    void setCurrentDilutionSelection(const QString& dilution) override;
    // Runs the method commands of the additional-data rows of this reference
    // on a copy of the method and marks its math extensions; the copy becomes
    // the current method unless a row was refused or a command failed. True
    // when at least one command ran and all succeeded.
    bool setCurrentAddParamReference(const QString& reference) override;

private:
    static Method methodFrom(const QVariant& value);

    Method m_currentMethod;
    RunData m_currentRunData;
};

#endif // DATAHANDLING_DATAMODEL_H
