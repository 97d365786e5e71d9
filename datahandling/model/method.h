#ifndef DATAHANDLING_METHOD_H
#define DATAHANDLING_METHOD_H

#include <QList>
#include <QMetaType>
#include <QString>

#include "datahandling/model/finalevalresultrow.h"
#include "datahandling/model/methodadditionaldata.h"
#include "datahandling/model/methodinfo.h"
#include "datahandling/model/methodsamplelist.h"
#include "datahandling/model/methodscanlist.h"
#include "datahandling/model/parameterdata.h"
#include "datahandling/model/protocolbase.h"

// The evaluation recipe of one test (one product and lot).
class Method
{
public:
    Method();

    const MethodInfo& methodInfo() const { return m_methodInfo; }
    MethodInfo& methodInfo() { return m_methodInfo; }
    // Headers of the code texts the method was read from, base fields only.
    const QList<ProtocolBase>& protocolInfoList() const { return m_protocolInfoList; }
    QList<ProtocolBase>& protocolInfoList() { return m_protocolInfoList; }
    const QList<MethodScanList>& scanList() const { return m_scanList; }
    QList<MethodScanList>& scanList() { return m_scanList; }
    const QList<MethodSampleList>& sampleList() const { return m_sampleList; }
    QList<MethodSampleList>& sampleList() { return m_sampleList; }
    const QList<ParameterData>& parameterList() const { return m_parameterList; }
    QList<ParameterData>& parameterList() { return m_parameterList; }
    const QList<FinalEvalResultRow>& finalEvaluationMatrix() const { return m_finalEvaluationMatrix; }
    QList<FinalEvalResultRow>& finalEvaluationMatrix() { return m_finalEvaluationMatrix; }
    void setFinalEvaluationMatrix(const QList<FinalEvalResultRow>& value) { m_finalEvaluationMatrix = value; }
    const MethodAdditionalData& additionalData() const { return m_additionalData; }
    MethodAdditionalData& additionalData() { return m_additionalData; }

    // Longest incubation of the samples that some scan refers to.
    int maxIncubationTime() const;
    bool isSkipAllowed() const;
    // True when the method was filled from a card or by remote commands.
    bool isDataAvailable() const;
    bool isExternMathExtensionRequired() const;
    QList<QString> roiIdList(int sampleNo) const;
    QList<QString> ipmTextList() const;
    // Name of the sample at the 1-based index.
    QString ipmName(int index, bool* ok = nullptr) const;

private:
    MethodInfo m_methodInfo;
    QList<ProtocolBase> m_protocolInfoList;
    QList<MethodScanList> m_scanList;
    QList<MethodSampleList> m_sampleList;
    QList<ParameterData> m_parameterList;
    QList<FinalEvalResultRow> m_finalEvaluationMatrix;
    MethodAdditionalData m_additionalData;
};

Q_DECLARE_METATYPE(Method)

#endif // DATAHANDLING_METHOD_H
