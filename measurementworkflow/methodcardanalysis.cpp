/*
 * Parses a method card's codes through the protocol handler, then gives each sample of the parsed
 * method the first IPM text the image-processing wrapper accepts for that sample's name and ROI
 * ids. That IPM record is also appended to the method's protocol info. Work happens on a local
 * copy, so the caller's method changes only when every sample found an IPM.
 */
#include "measurementworkflow/methodcardanalysis.h"

#include <vector>

#include "datahandling/model/method.h"
#include "datahandling/model/protocolipm.h"
#include "datahandling/protocol/protocolhandling.h"
#include "measurementworkflow/imageprocessingwrapper.h"
#include "measurementworkflow/measurementworkflowerrormsgtable.h"

using Msg = MeasurementWorkflowErrorMsgTable;

MethodCardAnalysis::MethodCardAnalysis(ProtocolHandling& protocols, const ImageProcessingWrapper& wrapper,
                                       const MeasurementWorkflowErrorMsgTable& errorTable)
    : m_protocols(protocols)
    , m_wrapper(wrapper)
    , m_errorTable(errorTable)
{
}

bool MethodCardAnalysis::analyse(Method& method, const QList<QString>& codes, KT7ErrorInfo& error,
                                 const MeasurementSharedData::ErrorCallback& errorCallback)
{
    const std::vector<QString> texts(codes.cbegin(), codes.cend());
    const bool parsed = m_protocols.analyseCombined(texts);
    if (!parsed) {
        error = *m_protocols.lastError();
        errorCallback();
    }
    Method card;
    const bool hasMethod = m_protocols.method() != nullptr;
    if (hasMethod)
        card = *m_protocols.method();
    QList<ProtocolIpm> ipms;
    if (m_protocols.protocolIpm())
        ipms = *m_protocols.protocolIpm();
    // The parse error was already stored and reported above, so this return adds no second
    // callback.
    if (!parsed)
        return false;
    if (!hasMethod) {
        m_errorTable.error(&error, Msg::MethodNotFound, QString::number(codes.size()));
        errorCallback();
        return false;
    }

    bool lastTestPassed = true;
    // By reference, so setIpmText changes the local copy card, which reaches the caller only at
    // the end.
    for (MethodSampleList& sample : card.sampleList()) {
        QStringList roiIds = card.roiIdList(sample.sampleNo());
        for (const ProtocolIpm& ipm : ipms) {
            // Holds only the most recent test: a sample whose first record fails and second passes
            // leaves it true.
            lastTestPassed = m_wrapper.testIpmMethodWithRoisAvailable(sample.sampleName(), roiIds, ipm.ipmText());
            if (lastTestPassed) {
                sample.setIpmText(ipm.ipmText());
                card.protocolInfoList().append(static_cast<const ProtocolBase&>(ipm));
                break;
            }
        }
        // Empty means no record passed, or the card had none. The message gets the sample name,
        // the ROI ids joined by spaces and the number of card codes.
        if (sample.ipmText().isEmpty()) {
            m_errorTable.error(&error, Msg::IpmNotAvailable, sample.sampleName(), roiIds.join(QLatin1Char(' ')),
                               QString::number(codes.size()));
            errorCallback();
            return false;
        }
    }
    if (!lastTestPassed)
        return false;
    method = card;
    return true;
}
