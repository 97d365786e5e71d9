#ifndef KTMATH_SCANPEAKLISTDATA_H
#define KTMATH_SCANPEAKLISTDATA_H

#include <QList>

#include "ktmath/channeldata.h"
#include "ktmath/peaklistdata.h"

class RunInfo;

// The peaks found in the raw scans of the run being evaluated.
class ScanPeakListData
{
public:
    using Iterator = QList<PeakListData>::const_iterator;

    ScanPeakListData() = default;

    void SetRunInformation(const RunInfo* run);
    void SetChannelData(ChannelData* channels, int count);

    static double YVal(const double* point, bool negate);

    // Finds the peaks of the stretch [first, end) whose first point has the
    // curve index startIndex, and appends them as one list for scanNo when
    // there is at least one. 0, or -2505 without a usable channel.
    int FillPeakList(const double* first, const double* end, int noise, int channel, int scanNo,
                     int startIndex, int count);

    // The first list of that scan, or PeakListEnd().
    Iterator PeakList(int scanNo) const;
    Iterator PeakListEnd() const { return m_peakLists.cend(); }
    // The peak at index of the first list of the scan, or null.
    const TPeak* Peak(int scanNo, int index) const;

    const QList<PeakListData>& PeakLists() const { return m_peakLists; }
    void ClearPeakLists() { m_peakLists.clear(); }

    int DatapointPerMM(int index) const;

private:
    QList<PeakListData> m_peakLists;
    const RunInfo* m_run = nullptr;
    ChannelData* m_channels = nullptr;
    int m_channelCount = 0;
};

#endif // KTMATH_SCANPEAKLISTDATA_H
