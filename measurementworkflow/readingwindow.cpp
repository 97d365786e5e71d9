/*
 * Works out when a sample's reading window opens and how late a reading starts.
 */
#include "measurementworkflow/readingwindow.h"

#include <algorithm>

void ReadingWindow::incubationEnded(qint64 now, qint64 endedAgoMs)
{
    m_opens = std::max(now - std::max<qint64>(0, endedAgoMs), m_lastReadingEnd);
}

qint64 ReadingWindow::lateByMs(qint64 now) const
{
    return std::max<qint64>(0, delayMs(now) - AllowedDelayMs);
}
