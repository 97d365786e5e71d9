#include "network/framebudget.h"

namespace KT7Connectivity {

FrameBudget::FrameBudget(qint64 capacity, QObject* parent)
    : QObject(parent)
    , m_capacity(capacity)
{
}

bool FrameBudget::reserve(qint64 bytes)
{
    if (bytes < 0 || bytes > m_capacity - m_held)
        return false;
    m_held += bytes;
    return true;
}

void FrameBudget::release(qint64 bytes)
{
    if (bytes <= 0)
        return;
    m_held = qMax<qint64>(0, m_held - bytes);
    emit freed();
}

} // namespace KT7Connectivity
