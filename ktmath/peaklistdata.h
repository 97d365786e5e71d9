#ifndef KTMATH_PEAKLISTDATA_H
#define KTMATH_PEAKLISTDATA_H

#include <QList>

#include "ktmath/tpeak.h"

// The peaks of one scan, in curve order.
struct PeakListData
{
    QList<TPeak> peaks;
    int scanNo = 0;
};

#endif // KTMATH_PEAKLISTDATA_H
