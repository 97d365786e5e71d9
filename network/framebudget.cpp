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
    // In line first: a peer served longer ago than those waiting goes first.
    int at = waitingIndex(waiter);
    if (at < 0) {
        m_waiting.append(Waiting{waiter, peer});
        at = m_waiting.size() - 1;
    }
    if (nextInTurn() != at || bytes > m_capacity - m_held)
        return false;
    m_waiting.removeAt(at);
    m_held += bytes;
    granted(peer);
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
    int next = -1;
    quint64 oldest = 0;
    for (int i = 0; i < m_waiting.size(); ++i) {
        const quint64 grant = m_lastGrant.value(m_waiting.at(i).peer);
        if (next < 0 || grant < oldest) {
            next = i;
            oldest = grant;
        }
    }
    return next;
}

void FrameBudget::granted(const QString& peer)
{
    m_lastGrant.insert(peer, ++m_grants);
    // A grant older than every waiting peer's is of a peer that waits for
    // nothing; forgotten, that peer still comes before those served since.
    quint64 oldestWaiting = m_grants;
    for (const Waiting& waiting : qAsConst(m_waiting))
        oldestWaiting = qMin(oldestWaiting, m_lastGrant.value(waiting.peer));
    for (auto it = m_lastGrant.begin(); it != m_lastGrant.end();) {
        if (it.value() < oldestWaiting)
            it = m_lastGrant.erase(it);
        else
            ++it;
    }
}

} // namespace KT7Connectivity
