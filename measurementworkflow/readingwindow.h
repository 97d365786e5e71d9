#ifndef READINGWINDOW_H
#define READINGWINDOW_H

#include <QtGlobal>

// How late the reading of a sample may start. A cassette read long after
// its incubation has developed further than its method was made for, so
// its result is not valid. The reading must start within AllowedDelayMs of
// the end of the sample's incubation, or of the run's previous reading when
// that ended later (the samples of a run are read one after the other).
// Times are milliseconds of the measurement clock.
class ReadingWindow
{
public:
    static constexpr qint64 AllowedDelayMs = 60 * 1000;

    // A new run: no reading yet.
    void reset() { m_lastReadingEnd = 0; m_opens = 0; }
    // The sample's incubation ended that long before now (0: just now).
    void incubationEnded(qint64 now, qint64 endedAgoMs);
    void readingEnded(qint64 now) { m_lastReadingEnd = now; }
    // By how much a reading that starts now misses the window; 0 within it.
    qint64 lateByMs(qint64 now) const;
    // How long after the incubation (or the previous reading) a reading
    // that starts now comes.
    qint64 delayMs(qint64 now) const { return now - m_opens; }

private:
    qint64 m_lastReadingEnd = 0;
    qint64 m_opens = 0;
};

#endif // READINGWINDOW_H
