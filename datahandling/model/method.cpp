/*
 * Answers questions about a method from its sample, scan, protocol and additional-data lists.
 * Method is registered as a metatype at static initialisation so that it can travel in a QVariant.
 */
#include "datahandling/model/method.h"

#include <algorithm>

namespace {
const int methodType = qRegisterMetaType<Method>("Method");
}

Method::Method()
{
    Q_UNUSED(methodType)
}

int Method::maxIncubationTime() const
{
    // Only samples that some scan reads count. Samples 1 (300) and 2 (600) with scans only for
    // sample 1 give 300; with no such sample the answer is 0.
    int longest = 0;
    for (const MethodSampleList& sample : m_sampleList) {
        const bool scanned = std::any_of(m_scanList.cbegin(), m_scanList.cend(),
                                         [&sample](const MethodScanList& scan) {
                                             return scan.sampleNo() == sample.sampleNo();
                                         });
        if (scanned && sample.incuTime() > longest)
            longest = sample.incuTime();
    }
    return longest;
}

bool Method::isSkipAllowed() const
{
    return std::any_of(m_sampleList.cbegin(), m_sampleList.cend(), [](const MethodSampleList& s) {
        return s.isIncubationSwitchOffAllowed();
    });
}

bool Method::isDataAvailable() const
{
    // Number 0: entered by remote commands; 12: read from a method card.
    return std::any_of(m_protocolInfoList.cbegin(), m_protocolInfoList.cend(),
                       [](const ProtocolBase& header) {
                           // Version 0 is enough for number 0, but number 12 needs a version above
                           // 0.
                           return (header.number() == 0 && header.version() >= 0)
                                  || (header.number() == 12 && header.version() > 0);
                       });
}

bool Method::isExternMathExtensionRequired() const
{
    // True when dataList finds rows for the type MATHEXT.
    return !m_additionalData.additionalData().dataList(QStringLiteral("MATHEXT")).isEmpty();
}

QList<QString> Method::roiIdList(int sampleNo) const
{
    QList<QString> ids;
    for (const MethodScanList& scan : m_scanList) {
        // Kept in scan order, duplicates included.
        if (scan.sampleNo() == sampleNo)
            ids.append(scan.roiId());
    }
    return ids;
}

QList<QString> Method::ipmTextList() const
{
    QList<QString> texts;
    for (const MethodSampleList& sample : m_sampleList)
        texts.append(sample.ipmText());
    return texts;
}

QString Method::ipmName(int index, bool* ok) const
{
    if (ok)
        *ok = false;
    // The index is 1-based: 1 gives the first sample, while 0 or an index beyond the size gives an
    // empty name with ok false.
    if (index <= 0 || index > m_sampleList.size())
        return QString();
    if (ok)
        *ok = true;
    return m_sampleList.at(index - 1).sampleName();
}
