/*
 * Bundles one parameter's settings: search position, peak measurement, calibration, two ratio
 * records and a bin list, plus name, number and flags. The const and non-const accessors and
 * whole-record setters let readers fill each part in place or replace it.
 */
#ifndef DATAHANDLING_PARAMETERDATA_H
#define DATAHANDLING_PARAMETERDATA_H

#include <QList>
#include <QString>

#include "datahandling/model/parabindata.h"
#include "datahandling/model/paraevalcaldata.h"
#include "datahandling/model/paraevaldata.h"
#include "datahandling/model/paraevalratiodata.h"
#include "datahandling/model/parainfodata.h"

// One evaluation parameter of a method.
class ParameterData
{
public:
    const ParaInfoData& info() const { return m_info; }
    ParaInfoData& info() { return m_info; }
    void setInfo(const ParaInfoData& value) { m_info = value; }
    const ParaEvalData& evalInfo() const { return m_evalInfo; }
    ParaEvalData& evalInfo() { return m_evalInfo; }
    void setEvalInfo(const ParaEvalData& value) { m_evalInfo = value; }
    // evalRatioBC and evalRatioAC share one type but are separate members, so setting one never
    // changes the other.
    const ParaEvalRatioData& evalRatioBC() const { return m_evalRatioBC; }
    ParaEvalRatioData& evalRatioBC() { return m_evalRatioBC; }
    void setEvalRatioBC(const ParaEvalRatioData& value) { m_evalRatioBC = value; }
    const ParaEvalCalData& evalCal() const { return m_evalCal; }
    ParaEvalCalData& evalCal() { return m_evalCal; }
    void setEvalCal(const ParaEvalCalData& value) { m_evalCal = value; }
    const ParaEvalRatioData& evalRatioAC() const { return m_evalRatioAC; }
    ParaEvalRatioData& evalRatioAC() { return m_evalRatioAC; }
    void setEvalRatioAC(const ParaEvalRatioData& value) { m_evalRatioAC = value; }
    // Holds the bins in reading order, and the JSON export writes the bin count from this list's
    // size.
    const QList<ParaBinData>& binList() const { return m_binList; }
    QList<ParaBinData>& binList() { return m_binList; }
    void setBinList(const QList<ParaBinData>& value) { m_binList = value; }

    QString name() const { return m_name; }
    void setName(const QString& value) { m_name = value; }
    // The export pairs results with parameters by list position and then writes this number as
    // "ParamNo". The number does not have to match the position.
    int number() const { return m_number; }
    void setNumber(int value) { m_number = value; }
    // Only reported parameters are listed by the remote result queries.
    bool report() const { return m_report; }
    void setReport(bool value) { m_report = value; }
    bool applyDilutionFactor() const { return m_applyDilutionFactor; }
    void setApplyDilutionFactor(bool value) { m_applyDilutionFactor = value; }

private:
    ParaInfoData m_info;
    ParaEvalData m_evalInfo;
    ParaEvalRatioData m_evalRatioBC;
    ParaEvalCalData m_evalCal;
    ParaEvalRatioData m_evalRatioAC;
    QList<ParaBinData> m_binList;
    QString m_name;
    // 0 until a parameter number is read.
    int m_number = 0;
    // A new parameter is reported unless it is switched off.
    bool m_report = true;
    bool m_applyDilutionFactor = false;
};

#endif // DATAHANDLING_PARAMETERDATA_H
