/*
 * Reads an SCXML file into a table of states, each holding its parent, initial child, children,
 * parallel flag and evented transitions, along with the ids in document order and the top-level
 * ids. The queries all read that table. regions picks the children of parallel states, and
 * regionOf climbs parents to one of them. entered descends initial children to an atomic state.
 * route runs a breadth-first search over transitionsFrom, keeping to the start state's region.
 * Queries are meaningful only after load returns true.
 */
#include "bench/chartgraph.h"

#include <QFile>
#include <QQueue>
#include <QSet>
#include <QXmlStreamReader>

namespace KT7Bench {

bool ChartGraph::load(const QString& path)
{
    // A new load starts from empty tables. m_error keeps its last text.
    m_states.clear();
    m_order.clear();
    m_top.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("cannot read %1").arg(path);
        return false;
    }
    QXmlStreamReader xml(&file);
    // A stack of the ids of the state and parallel elements now open. Its last id is the parent of
    // the next state and the owner of the next transition.
    QStringList open;
    while (!xml.atEnd()) {
        xml.readNext();
        // Checked by name alone, so the matching end element pops the stack.
        const bool isState = xml.name() == QLatin1String("state") || xml.name() == QLatin1String("parallel");
        if (xml.isStartElement() && isState) {
            const QString id = xml.attributes().value(QLatin1String("id")).toString();
            State state;
            state.parent = open.isEmpty() ? QString() : open.last();
            state.initial = xml.attributes().value(QLatin1String("initial")).toString();
            state.parallel = xml.name() == QLatin1String("parallel");
            if (open.isEmpty())
                m_top << id;
            else
                m_states[open.last()].children << id;
            // A repeated id replaces the earlier entry in m_states but is listed again in m_order.
            m_states.insert(id, state);
            m_order << id;
            open << id;
        } else if (xml.isEndElement() && isState) {
            open.removeLast();
        } else if (xml.isStartElement() && xml.name() == QLatin1String("transition") && !open.isEmpty()) {
            const QString target = xml.attributes().value(QLatin1String("target")).toString();
            const QStringList events = xml.attributes().value(QLatin1String("event")).toString().split(
                QLatin1Char(' '), Qt::SkipEmptyParts);
            for (const QString& event : events)
                m_states[open.last()].transitions << qMakePair(event, target);
        }
    }
    // On a parse error the states read so far stay in the tables, but load reports failure.
    if (xml.hasError()) {
        m_error = QStringLiteral("%1:%2: %3").arg(path).arg(xml.lineNumber()).arg(xml.errorString());
        return false;
    }
    if (m_order.isEmpty()) {
        m_error = QStringLiteral("%1 has no states").arg(path);
        return false;
    }
    return true;
}

// For a parallel state P with children A and B, the regions are A and B. With no parallel state,
// each top-level state is a region.
QStringList ChartGraph::regions() const
{
    QStringList found;
    for (const QString& id : m_order) {
        if (m_states.value(id).parallel)
            found << m_states.value(id).children;
    }
    return found.isEmpty() ? m_top : found;
}

// Atomic means without children. Each candidate's region is found by climbing its parents.
QStringList ChartGraph::atomicStates(const QString& region) const
{
    QStringList atomic;
    for (const QString& id : m_order) {
        if (m_states.value(id).children.isEmpty() && regionOf(id) == region)
            atomic << id;
    }
    return atomic;
}

// Follows the initial child, or the first child when none is named, until reaching a state without
// children or an unknown id. For example, A with initial A1, where A1 has children A1a and A1b and
// no initial, gives A1a.
QString ChartGraph::entered(const QString& target) const
{
    QString state = target;
    while (m_states.contains(state) && !m_states.value(state).children.isEmpty()) {
        const State& compound = m_states[state];
        state = compound.initial.isEmpty() ? compound.children.first() : compound.initial;
    }
    return state;
}

// The state itself counts if it is a region. A parallel state, or any state above all regions,
// gives an empty string.
QString ChartGraph::regionOf(const QString& state) const
{
    const QStringList all = regions();
    for (QString id = state; !id.isEmpty(); id = m_states.value(id).parent) {
        if (all.contains(id))
            return id;
    }
    return QString();
}

QList<QPair<QString, QString>> ChartGraph::transitionsFrom(const QString& state) const
{
    QList<QPair<QString, QString>> taken;
    QSet<QString> events;
    // Walks from the state up through its ancestors. Each event is recorded once seen, so an inner
    // transition hides an outer one with the same event, and so does an inner one without a
    // target, which is itself never taken. Within one state, the first transition for an event
    // wins.
    for (QString id = state; !id.isEmpty(); id = m_states.value(id).parent) {
        for (const auto& transition : m_states.value(id).transitions) {
            if (!events.contains(transition.first) && !transition.second.isEmpty())
                taken << transition;
            events.insert(transition.first);
        }
    }
    return taken;
}

// When from is to, the start entry already holds to, so the loop never runs and the route is
// empty. The search also stops as soon as to is reached.
std::optional<QStringList> ChartGraph::route(const QString& from, const QString& to) const
{
    // Breadth first: the first time a state is reached is the shortest way there.
    QHash<QString, QPair<QString, QString>> reachedFrom{{from, {}}};
    QQueue<QString> next;
    next.enqueue(from);
    while (!next.isEmpty() && !reachedFrom.contains(to)) {
        const QString state = next.dequeue();
        for (const auto& transition : transitionsFrom(state)) {
            const QString target = entered(transition.second);
            // Targets whose entered state lies in another region are not followed.
            if (reachedFrom.contains(target) || regionOf(target) != regionOf(from))
                continue;
            reachedFrom.insert(target, qMakePair(state, transition.first));
            next.enqueue(target);
        }
    }
    if (!reachedFrom.contains(to))
        return std::nullopt;
    QStringList events;
    // The events are rebuilt backwards from to, each state pointing at the state and event it was
    // first reached by.
    for (QString state = to; state != from; state = reachedFrom.value(state).first)
        events.prepend(reachedFrom.value(state).second);
    return events;
}

} // namespace KT7Bench
