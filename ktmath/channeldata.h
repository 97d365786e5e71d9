#ifndef KTMATH_CHANNELDATA_H
#define KTMATH_CHANNELDATA_H

// One detection channel. positivePeaks 1: peaks are maxima; 0: minima, so the
// detector and the slope work on the negated curve.
struct ChannelData
{
    int channelNo = 0;
    int positivePeaks = 0;
};

#endif // KTMATH_CHANNELDATA_H
