#ifndef KT7CONNECTIVITY_FRAMEBUDGET_H
#define KT7CONNECTIVITY_FRAMEBUDGET_H

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

namespace KT7Connectivity {

// The bytes that the unfinished frames of all studio connections may hold
// together. A connection reserves a long frame as a whole before it reads
// it, so two connections can never each hold part of the bound and wait
// for the rest. The room goes round the peers that wait, the one served
// longest ago first, and a peer's own frames in the order they began to
// wait: however many connections one peer opens, another's frame waits
// for no more than one of its frames.
class FrameBudget : public QObject
{
    Q_OBJECT
public:
    explicit FrameBudget(qint64 capacity, QObject* parent = nullptr);

    // For reservations made later; those held stay.
    void setCapacity(qint64 capacity) { m_capacity = capacity; }
    qint64 capacity() const { return m_capacity; }
    qint64 held() const { return m_held; }

    // True when it is the waiter's turn and the bytes fit beside those
    // held; they count until released. Else the waiter's frame waits in
    // line (once) for a freed().
    bool reserve(qint64 bytes, const QObject* waiter, const QString& peer);
    void release(qint64 bytes);
    // The waiter's frame no longer waits: it is gone, or waits for its peer.
    void withdraw(const QObject* waiter);
    bool isWaiting(const QObject* waiter) const { return waitingIndex(waiter) >= 0; }

signals:
    // Room came free: a connection that waits may try again.
    void freed();

private:
    struct Waiting
    {
        const QObject* waiter;
        QString peer;
    };
    int waitingIndex(const QObject* waiter) const;
    // The frame whose turn it is; -1 when none waits.
    int nextInTurn() const;
    void granted(const QString& peer);

    qint64 m_capacity;
    qint64 m_held = 0;
    QList<Waiting> m_waiting;
    // When each peer was last given room, as a count of grants; a peer not
    // found was never given any.
    QHash<QString, quint64> m_lastGrant;
    quint64 m_grants = 0;
};

} // namespace KT7Connectivity

#endif // KT7CONNECTIVITY_FRAMEBUDGET_H
