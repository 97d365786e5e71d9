#ifndef KT7BENCH_CHARTGRAPH_H
#define KT7BENCH_CHARTGRAPH_H

#include <optional>

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace KT7Bench {

// The states and transitions of an SCXML chart as its file states them, so
// that a walk over the compiled chart finds every state without a list of
// its own: a state added to the file joins by itself. Each child of a
// parallel state is a region; events move within one region.
class ChartGraph
{
public:
    // False with error() when the file cannot be read or parsed.
    bool load(const QString& path);
    QString error() const { return m_error; }

    // Every state, parallel and compound ones too, in document order.
    QStringList states() const { return m_order; }
    // The regions: the children of the parallel states, or the root's states.
    QStringList regions() const;
    // The atomic states below a region, in document order.
    QStringList atomicStates(const QString& region) const;
    // The atomic state a transition to target ends in (initial children followed).
    QString entered(const QString& target) const;
    // The region a state belongs to.
    QString regionOf(const QString& state) const;
    // The fewest events that lead from one atomic state to another of its
    // region; nothing when no events do, empty when from is to.
    std::optional<QStringList> route(const QString& from, const QString& to) const;

private:
    struct State
    {
        QString parent;
        QString initial;
        QStringList children;
        bool parallel = false;
        // (event, target), in document order.
        QList<QPair<QString, QString>> transitions;
    };

    // The event a state takes, its own transitions before its ancestors'.
    QList<QPair<QString, QString>> transitionsFrom(const QString& state) const;

    QHash<QString, State> m_states;
    QStringList m_order;
    QStringList m_top;
    QString m_error;
};

} // namespace KT7Bench

#endif // KT7BENCH_CHARTGRAPH_H
