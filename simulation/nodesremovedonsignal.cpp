/*
 * Keeps up to eight device-node paths in fixed static storage so that a SIGINT or SIGTERM handler
 * can unlink them before the process ends. add() copies a path into a free slot under the mutex
 * and only then marks the slot taken with a release store. The handler reads the flags with
 * acquire loads, so it sees only fully written paths. forget() clears the flag of every slot
 * holding that path. The handlers are installed once, on the first add().
 */
#include "simulation/nodesremovedonsignal.h"

#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>

#include <unistd.h>

#include <QFile>
#include <QMutex>
#include <QMutexLocker>

namespace Simulation {

namespace {

// The handler may only make async-signal-safe calls: the paths are kept as
// plain bytes in places that exist before any signal.
constexpr int kSignalNodePlaces = 8;
char signalNodePaths[kSignalNodePlaces][PATH_MAX];
std::atomic<bool> signalNodeTaken[kSignalNodePlaces];
static_assert(std::atomic<bool>::is_always_lock_free, "the handler reads the flags");

QMutex signalNodesMutex;
bool signalHandlersInstalled = false;

void removeNodesAndEnd(int signal)
{
    for (int i = 0; i < kSignalNodePlaces; ++i) {
        if (signalNodeTaken[i].load(std::memory_order_acquire))
            ::unlink(signalNodePaths[i]);
    }
    // SA_RESETHAND gave the signal its default action back: it ends the process as it would have.
    ::raise(signal);
}

void installHandlers()
{
    for (const int signal : {SIGINT, SIGTERM}) {
        struct sigaction current;
        // Only a signal still at its default action gets the handler; an ignored or custom-handled
        // one, or one whose state cannot be read, is skipped.
        if (::sigaction(signal, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO)
            || current.sa_handler != SIG_DFL)
            continue;
        struct sigaction action;
        std::memset(&action, 0, sizeof(action));
        action.sa_handler = removeNodesAndEnd;
        // SA_NODEFER leaves the signal unblocked inside the handler, so the raise() at its end
        // takes the restored default action at once instead of waiting for the handler to return.
        action.sa_flags = SA_RESETHAND | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, nullptr);
    }
}

} // namespace

bool NodesRemovedOnSignal::add(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    if (native.isEmpty() || native.size() >= PATH_MAX)
        return false;
    QMutexLocker lock(&signalNodesMutex);
    if (!signalHandlersInstalled) {
        installHandlers();
        signalHandlersInstalled = true;
    }
    for (int i = 0; i < kSignalNodePlaces; ++i) {
        if (signalNodeTaken[i].load(std::memory_order_relaxed))
            continue;
        std::memcpy(signalNodePaths[i], native.constData(), size_t(native.size()) + 1);
        signalNodeTaken[i].store(true, std::memory_order_release);
        return true;
    }
    return false;
}

void NodesRemovedOnSignal::forget(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    QMutexLocker lock(&signalNodesMutex);
    for (int i = 0; i < kSignalNodePlaces; ++i) {
        if (signalNodeTaken[i].load(std::memory_order_relaxed) && native == signalNodePaths[i])
            signalNodeTaken[i].store(false, std::memory_order_release);
    }
}

} // namespace Simulation
