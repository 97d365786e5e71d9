/*
 * Declares the per-parameter view: each gadget property maps a fixed name to a getter that reads
 * the result entry at this view's list index. The private helpers share the lookup and the text
 * formats. A new CalcResult-based property therefore needs only a getter that calls calcValue,
 * calcUnit or calcComplete with its member.
 */
#ifndef DATAHANDLING_COMPLETERESULTPARAMETER_H
#define DATAHANDLING_COMPLETERESULTPARAMETER_H

#include <QString>

#include "datahandling/model/resultbase.h"

// Forward declarations suffice here; the member pointers and the template need the full types only
// in the source file.
class TParameterResult;
class CalcResult;

// Read-only view of one parameter result, read by property name.
class CompleteResultParameter : public ResultBase
{
    // Properties are read through the meta-object by name, so renaming a property breaks readers
    // that ask for it, while renaming a getter does not.
    Q_GADGET
    Q_PROPERTY(QString Result READ result)
    // Read as "1"/"0"; a bool behind a QString property would give a control character.
    Q_PROPERTY(QString Report READ reportText)
    Q_PROPERTY(QString PeakValueX READ peakValueX)
    Q_PROPERTY(QString PeakValueY READ peakValueY)
    Q_PROPERTY(QString PeakStartX READ peakStartX)
    Q_PROPERTY(QString PeakEndX READ peakEndX)
    Q_PROPERTY(QString PeakHeight READ peakHeight)
    Q_PROPERTY(QString PeakArea READ peakArea)
    Q_PROPERTY(QString PeakResult READ peakResult)
    Q_PROPERTY(QString PeakResultUnit READ peakResultUnit)
    Q_PROPERTY(QString PeakResultComplete READ peakResultComplete)
    Q_PROPERTY(QString RatioBCResult READ ratioBCResult)
    Q_PROPERTY(QString RatioBCResultUnit READ ratioBCResultUnit)
    Q_PROPERTY(QString RatioBCResultComplete READ ratioBCResultComplete)
    Q_PROPERTY(QString RatioBCResultOrg READ ratioBCResultOrg)
    Q_PROPERTY(QString RatioBCResultUnitOrg READ ratioBCResultUnitOrg)
    Q_PROPERTY(QString RatioBCResultCompleteOrg READ ratioBCResultCompleteOrg)
    Q_PROPERTY(QString RatioACResult READ ratioACResult)
    Q_PROPERTY(QString RatioACResultUnit READ ratioACResultUnit)
    Q_PROPERTY(QString RatioACResultComplete READ ratioACResultComplete)
    Q_PROPERTY(QString RatioACResultOrg READ ratioACResultOrg)
    Q_PROPERTY(QString RatioACResultUnitOrg READ ratioACResultUnitOrg)
    Q_PROPERTY(QString RatioACResultCompleteOrg READ ratioACResultCompleteOrg)
    Q_PROPERTY(QString ConcentrationResult READ concentrationResult)
    Q_PROPERTY(QString ConcentrationResultUnit READ concentrationResultUnit)
    Q_PROPERTY(QString ConcentrationResultComplete READ concentrationResultComplete)
    Q_PROPERTY(QString ConcentrationWithDilutionResult READ concentrationWithDilutionResult)
    Q_PROPERTY(QString ConcentrationWithDilutionResultUnit READ concentrationWithDilutionResultUnit)
    Q_PROPERTY(QString ConcentrationWithDilutionResultComplete READ concentrationWithDilutionResultComplete)
    Q_PROPERTY(QString ResultBinNo READ resultBinNo)
    Q_PROPERTY(QString ErrorCode READ errorCode)
    Q_PROPERTY(QString PeakNoPeak READ peakNoPeak)
public:
    CompleteResultParameter() = default;
    // Copyable so that QList<CompleteResultParameter> can hold views by value.
    CompleteResultParameter(const CompleteResultParameter&) = default;
    CompleteResultParameter& operator=(const CompleteResultParameter&) = default;
    // Takes the run from base and the position in its ParameterResult list; the index is checked
    // only when a getter reads.
    CompleteResultParameter(const ResultBase& base, int listIndex);
    ~CompleteResultParameter() override = default;

    // The entry's bin result text as stored.
    QString result() const;
    // The report flag of the method parameter at the same position.
    bool report() const;
    // Backs the Report property, mapping report() to "1" or "0".
    QString reportText() const;
    QString peakValueX() const;
    QString peakValueY() const;
    QString peakStartX() const;
    QString peakEndX() const;
    QString peakHeight() const;
    QString peakArea() const;
    QString peakResult() const;
    QString peakResultUnit() const;
    QString peakResultComplete() const;
    QString ratioBCResult() const;
    QString ratioBCResultUnit() const;
    QString ratioBCResultComplete() const;
    QString ratioBCResultOrg() const;
    QString ratioBCResultUnitOrg() const;
    QString ratioBCResultCompleteOrg() const;
    QString ratioACResult() const;
    QString ratioACResultUnit() const;
    QString ratioACResultComplete() const;
    QString ratioACResultOrg() const;
    QString ratioACResultUnitOrg() const;
    QString ratioACResultCompleteOrg() const;
    QString concentrationResult() const;
    QString concentrationResultUnit() const;
    QString concentrationResultComplete() const;
    QString concentrationWithDilutionResult() const;
    QString concentrationWithDilutionResultUnit() const;
    QString concentrationWithDilutionResultComplete() const;
    QString resultBinNo() const;
    QString errorCode() const;
    QString peakNoPeak() const;

private:
    // The result entry of this view, or null (logged) when the index names none.
    const TParameterResult* entry(const char* accessor) const;
    // Declared here but defined in the source file, so only getters in that file can instantiate
    // it; readEntry maps the found entry to text.
    template<typename Read>
    QString read(const char* accessor, Read readEntry) const;
    // The member pointer picks which CalcResult of the entry to read, such as
    // &TParameterResult::ratioBc; the value is formatted with g6.
    QString calcValue(const char* accessor, CalcResult TParameterResult::*member) const;
    // Gives the unit string alone.
    QString calcUnit(const char* accessor, CalcResult TParameterResult::*member) const;
    // Gives the display text and unit joined by one space.
    QString calcComplete(const char* accessor, CalcResult TParameterResult::*member) const;
};

#endif // DATAHANDLING_COMPLETERESULTPARAMETER_H
