#include "network/framebudget.h"

namespace KT7Connectivity {

FrameBudget::FrameBudget(qint64 capacity, QObject* parent)
    : QObject(parent)
    , m_capacity(capacity)
{
}

bool FrameBudget::reserve(qint64 bytes, const QObject* waiter, const QString& peer)
{
    // A frame that can never fit waits alone, in nobody's way.
    if (bytes < 0 || bytes > m_capacity)
        return false;
    const int at = waitingIndex(waiter);
    const int next = nextInTurn();
    if ((next >= 0 && next != at) || bytes > m_capacity - m_held) {
        if (at < 0)
            m_waiting.append(Waiting{waiter, peer});
        return false;
    }
    if (at >= 0)
        m_waiting.removeAt(at);
    m_held += bytes;
    m_lastPeer = peer;
    return true;
}

void FrameBudget::release(qint64 bytes)
{
    if (bytes <= 0)
        return;
    m_held = qMax<qint64>(0, m_held - bytes);
    emit freed();
}

void FrameBudget::withdraw(const QObject* waiter)
{
    const int at = waitingIndex(waiter);
    if (at < 0)
        return;
    m_waiting.removeAt(at);
    // The turn may have passed to a frame that fits now.
    emit freed();
}

int FrameBudget::waitingIndex(const QObject* waiter) const
{
    for (int i = 0; i < m_waiting.size(); ++i) {
        if (m_waiting.at(i).waiter == waiter)
            return i;
    }
    return -1;
}

int FrameBudget::nextInTurn() const
{
    for (int i = 0; i < m_waiting.size(); ++i) {
        if (m_waiting.at(i).peer != m_lastPeer)
            return i;
    }
    return m_waiting.isEmpty() ? -1 : 0;
}

} // namespace KT7Connectivity
