#ifndef METHODCARDANALYSIS_H
#define METHODCARDANALYSIS_H

#include <QList>
#include <QString>

#include "measurementworkflow/measurementshareddata.h"

class ImageProcessingWrapper;
class KT7ErrorInfo;
class MeasurementWorkflowErrorMsgTable;
class Method;
class ProtocolHandling;

// Turns the codes of a method card into a method whose samples carry the
// card's image-processing methods: each sample takes the first IPM record
// that defines all the ROIs of its scans.
class MethodCardAnalysis
{
public:
    MethodCardAnalysis(ProtocolHandling& protocols, const ImageProcessingWrapper& wrapper,
                       const MeasurementWorkflowErrorMsgTable& errorTable);

    // True with the card's method; false leaves method alone and, when the
    // card was refused, the reason in error and the callback called.
    bool analyse(Method& method, const QList<QString>& codes, KT7ErrorInfo& error,
                 const MeasurementSharedData::ErrorCallback& errorCallback);

private:
    ProtocolHandling& m_protocols;
    const ImageProcessingWrapper& m_wrapper;
    const MeasurementWorkflowErrorMsgTable& m_errorTable;
};

#endif // METHODCARDANALYSIS_H
