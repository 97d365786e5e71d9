/*
 * Declares an abstract QObject interface for reading and setting the current method, run data and
 * run parameters, all pure virtual. The doScpiCommand signal forwards SCPI command text; its two
 * pointer arguments default to null.
 */
#ifndef DATACOLLECTIONBASE_H
#define DATACOLLECTIONBASE_H

#include <QObject>
#include <QString>
#include <QVariant>

class Method;
class RunData;

// The current method and run of the instrument.
class DataCollectionBase : public QObject
{
    Q_OBJECT
public:
    explicit DataCollectionBase(QObject* parent = nullptr);

    virtual bool init() = 0;
    virtual const Method* currentMethod() const = 0;
    virtual const RunData* currentRunData() const = 0;
    virtual Method* currentMethod() = 0;
    virtual void setCurrentMethod(const QVariant& method) = 0;
    virtual void setCurrentSampleId(const QString& sampleId) = 0;
    // skip is taken by non-const reference, so an implementation may write back into the caller's
    // flag.
    virtual void setCurrentSkipIncubation(bool& skip) = 0;
    virtual void setCurrentUserId(const QString& userId) = 0;
    virtual void setCurrentDilutionSelection(const QString& dilution) = 0;
    virtual bool setCurrentAddParamReference(const QString& reference) = 0;

signals:
    void doScpiCommand(const QString& command, QVariant* method_ptr = nullptr,
                       bool* success = nullptr);
};

#endif // DATACOLLECTIONBASE_H
