#ifndef SIMULATION_NODESREMOVEDONSIGNAL_H
#define SIMULATION_NODESREMOVEDONSIGNAL_H

#include <QString>

namespace Simulation {

// The stand-in device nodes of a desktop run, removed also when SIGINT
// (Ctrl-C) or SIGTERM ends the process, where no destructor runs: a FIFO left
// in a node's place would be found by the next run. The signals keep their
// default action, they end the process as before; one that the process
// ignores or handles otherwise is left alone.
class NodesRemovedOnSignal
{
public:
    // False when the path does not fit or all places are taken: it is then
    // removed only by a clean end.
    static bool add(const QString& path);
    static void forget(const QString& path);
};

} // namespace Simulation

#endif // SIMULATION_NODESREMOVEDONSIGNAL_H
