#ifndef KT7CONNECTIVITY_FRAMEBUDGET_H
#define KT7CONNECTIVITY_FRAMEBUDGET_H

#include <QObject>

namespace KT7Connectivity {

// The bytes that the unfinished frames of all studio connections may hold
// together. A connection reserves a long frame as a whole before it reads
// it, so two connections can never each hold part of the bound and wait
// for the rest.
class FrameBudget : public QObject
{
    Q_OBJECT
public:
    explicit FrameBudget(qint64 capacity, QObject* parent = nullptr);

    // For reservations made later; those held stay.
    void setCapacity(qint64 capacity) { m_capacity = capacity; }
    qint64 capacity() const { return m_capacity; }
    qint64 held() const { return m_held; }

    // True when the bytes fit beside those held; they count until released.
    bool reserve(qint64 bytes);
    void release(qint64 bytes);

signals:
    // Room came free: a connection that waits may try again.
    void freed();

private:
    qint64 m_capacity;
    qint64 m_held = 0;
};

} // namespace KT7Connectivity

#endif // KT7CONNECTIVITY_FRAMEBUDGET_H
