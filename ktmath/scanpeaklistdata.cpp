/*
 * Stores the run and channel-table pointers given by the two setters. FillPeakList scans a stretch
 * of curve for peaks that rise and fall by more than the noise, and appends them as one list per
 * call. PeakList and Peak look up the first list of a scan number. DatapointPerMM reads the scan
 * resolution from the run's raw data.
 */
#include "ktmath/scanpeaklistdata.h"

#include "datahandling/model/runinfo.h"
#include "ktmath/ktmath_global.h"

#include <QDebug>

#include <cmath>
#include <limits>

void ScanPeakListData::SetRunInformation(const RunInfo* run)
{
    m_run = run;
}

void ScanPeakListData::SetChannelData(ChannelData* channels, int count)
{
    m_channels = channels;
    m_channelCount = count;
}

double ScanPeakListData::YVal(const double* point, bool negate)
{
    return negate ? -*point : *point;
}

int ScanPeakListData::FillPeakList(const double* first, const double* end, int noise, int channel,
                                   int scanNo, int startIndex, int count)
{
    // The table has one slot more than its count: slot 0 is never filled.
    if (!m_channels || channel < 0 || channel > m_channelCount) {
        qCritical().noquote() << KtMathGlobal::ModuleId() << -2505 << "Channel undefined";
        return -2505;
    }
    // The stretch is the shorter of the pointer range and count.
    const int points = static_cast<int>(std::min<std::ptrdiff_t>(end - first, count));
    if (points < 2 || startIndex < 0)
        return 0;
    // Positions are stored in 16 bits.
    const int n = std::min(points, std::numeric_limits<uint16_t>::max() - startIndex);
    if (n < 2)
        return 0;

    // With positivePeaks 0 the curve is negated, so valleys are found as peaks.
    const bool negate = m_channels[channel].positivePeaks == 0;
    QList<int> found;
    double top = YVal(first, negate);
    double bottom = top;
    double previous = top;
    int candidate = 0;
    int accepted = 0;
    // top holds the highest value since the last confirmed drop, bottom the lowest. With noise 5
    // and values 0, 10, 12, 4: point 1 becomes the candidate, then point 2, and the drop to 4 (12
    // − 4 > 5) confirms point 2.
    for (int k = 1; k < n; ++k) {
        const double v = YVal(first + k, negate);
        bool rising = true;
        if (v < previous) {
            if (top - v > noise) {
                // Candidate 0 means none yet, so the first point is never a peak. candidate !=
                // accepted stops one peak being added twice when drops follow without a new rise.
                // A peak whose fall lies beyond the stretch is not found.
                if (candidate != accepted && candidate != 0)
                    found.append(candidate);
                accepted = candidate;
                top = v;
                bottom = v;
                rising = false;
            } else {
                bottom = std::min(bottom, v);
            }
        }
        if (rising && v > top && v - bottom > noise) {
            top = v;
            candidate = k;
        }
        previous = v;
    }
    if (found.isEmpty())
        return 0;

    PeakListData list;
    list.scanNo = scanNo;
    for (const int j : found) {
        TPeak peak;
        peak.xValue = static_cast<uint16_t>(startIndex + j);
        // yValue is the raw value, even when the search ran on the negated curve.
        peak.yValue = first[j];
        // The borders stay on the curve: one point beyond the stretch at most.
        int start = startIndex - 1;
        for (int k = j; k >= 0; --k) {
            if (std::fabs(peak.yValue - first[k]) >= noise) {
                start = startIndex + k;
                break;
            }
        }
        int stop = startIndex + n;
        for (int k = j; k < n; ++k) {
            if (std::fabs(peak.yValue - first[k]) >= noise) {
                stop = startIndex + k;
                break;
            }
        }
        peak.start = static_cast<uint16_t>(std::max(start, 0));
        peak.end = static_cast<uint16_t>(std::min<int>(stop, std::numeric_limits<uint16_t>::max()));
        // The midpoint of the borders, e.g. start 10 and end 21 give 15.
        peak.center = static_cast<uint16_t>((peak.start + peak.end) >> 1);
        list.peaks.append(peak);
    }
    m_peakLists.append(list);
    // Also 0 when no peak was found; no list is appended then.
    return 0;
}

ScanPeakListData::Iterator ScanPeakListData::PeakList(int scanNo) const
{
    // Only the first list of a scan is reachable here; later lists with the same scanNo are seen
    // only through PeakLists.
    for (auto it = m_peakLists.cbegin(); it != m_peakLists.cend(); ++it) {
        if (it->scanNo == scanNo)
            return it;
    }
    return m_peakLists.cend();
}

const TPeak* ScanPeakListData::Peak(int scanNo, int index) const
{
    const Iterator list = PeakList(scanNo);
    if (list == PeakListEnd() || index < 0 || index >= list->peaks.size())
        return nullptr;
    return &list->peaks.at(index);
}

int ScanPeakListData::DatapointPerMM(int index) const
{
    // 0 when there is no run or raw data, or index is outside the scans.
    if (!m_run || !m_run->rawData() || index < 0 || index >= m_run->rawData()->scans().size())
        return 0;
    return m_run->rawData()->scans().at(index).datapointsPerMM();
}
