#ifndef KT7CONNECTIVITY_FRAMEBUDGET_H
#define KT7CONNECTIVITY_FRAMEBUDGET_H

#include <QList>
#include <QObject>
#include <QString>

namespace KT7Connectivity {

// The bytes that the unfinished frames of all studio connections may hold
// together. A connection reserves a long frame as a whole before it reads
// it, so two connections can never each hold part of the bound and wait
// for the rest. Frames that wait get the room in the order they began to
// wait, but never twice in a row one peer address's while another's waits:
// no two connections can hand it back and forth between them.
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

    qint64 m_capacity;
    qint64 m_held = 0;
    QList<Waiting> m_waiting;
    QString m_lastPeer;
};

} // namespace KT7Connectivity

#endif // KT7CONNECTIVITY_FRAMEBUDGET_H
