#ifndef KT7TEST_CONTEXTBENCH_H
#define KT7TEST_CONTEXTBENCH_H

#include <functional>
#include <memory>

#include <QString>

#include "context/contextsetup.h"
#include "tests/support/servicebench/servicebench.h"

class KT7Context;
class KT7Settings;

namespace KT7Test {

class SwitchedOnlineState;

// What KT7Context needs around it in a test: the service bench (sysroot,
// recording tools, the two catalogues) with fakes of the CUPS tools too,
// and the replaying camera switched on over a folder of generated frames.
// The contexts it makes listen on a free port and are online.
class ContextBench
{
public:
    enum class Camera { Replay, Hardware };

    // frames: a folder of replay frames, linked in as the camera's folder.
    explicit ContextBench(Camera camera = Camera::Replay, const QString& frames = QString());
    ~ContextBench();
    ContextBench(const ContextBench&) = delete;
    ContextBench& operator=(const ContextBench&) = delete;

    bool isValid() const { return m_valid; }
    ServiceBench& bench() { return m_bench; }
    TestSysroot& root() { return m_bench.root(); }
    FakeTools& tools() { return m_bench.tools(); }
    bool editSettings(const std::function<void(KT7Settings&)>& edit) { return m_bench.editSettings(edit); }

    // A context on the platform's devices unless the setup names others; the
    // studio server on a free port behind an online state that is switched on.
    std::unique_ptr<KT7Context> create(ContextSetup setup = ContextSetup());
    bool init(KT7Context& context) const { return m_bench.init(context); }
    // The online state of the last context made, owned by its server.
    SwitchedOnlineState* online() const { return m_online; }
    // The camera's folder on disk.
    QString replayFolder() const;

    // Renders a short measurement's frames into the folder with the replay
    // tool, as a child process; false when it fails.
    static bool renderFrames(const QString& folder);

private:
    ServiceBench m_bench;
    SwitchedOnlineState* m_online = nullptr;
    bool m_valid = false;
};

} // namespace KT7Test

#endif // KT7TEST_CONTEXTBENCH_H
