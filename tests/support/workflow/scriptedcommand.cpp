/*
 * A test command that does what its own request names. fromJson reads a name, an action and the
 * action's parameters. run appends the name to the pipeline's Trail state, then fails, throws,
 * sleeps, holds or records a probe. getTcpReply answers with the name under the reply tag given at
 * construction. State at file scope is shared by every instance: the live count, the thread of the
 * last run, the probe list and one hold gate. A test reads it through the static members to see
 * what ran, where, and how many command objects exist.
 */
#include "tests/support/workflow/scriptedcommand.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>

#include <QThread>

#include "imageprocessingworkflow/framework/pipelinecontext.h"

namespace KT7Test {

namespace {

// Number of ScriptedCommand objects that exist now. The constructor adds one and the destructor
// removes one. It is atomic so the test thread can read it while commands run elsewhere.
std::atomic<int> g_live{0};
std::atomic<QThread*> g_lastThread{nullptr};

// One gate shared by every "hold" command. holding and release are guarded by mutex, and released
// wakes the waiter.
struct Hold
{
    std::mutex mutex;
    std::condition_variable released;
    bool holding = false;
    bool release = false;
};

Hold& hold()
{
    static Hold instance;
    return instance;
}

void holdUntilReleased()
{
    Hold& h = hold();
    std::unique_lock<std::mutex> lock(h.mutex);
    h.holding = true;
    h.release = false;
    // Waits at most two minutes, and the predicate ignores spurious wakeups. A releaseHeld() that
    // comes before this point is undone by the reset of release above, so a test waits for
    // holding() before releasing.
    h.released.wait_for(lock, std::chrono::minutes(2), [&h] { return h.release; });
    h.holding = false;
}

} // namespace

ScriptedCommand::ScriptedCommand(KT7ImgProcWorkflow::CommandTypes replyTag, QByteArray version,
                                 QObject* parent)
    : AbstractCommand(parent)
    , m_replyTag(replyTag)
    , m_version(std::move(version))
{
    ++g_live;
}

ScriptedCommand::~ScriptedCommand()
{
    --g_live;
}

bool ScriptedCommand::fromJson(const QJsonObject& request)
{
    if (!commandVersionIsCompatible(request, m_version))
        return false;
    // Absent keys take defaults: name "unnamed", action "ok", code 1 and an empty message. An
    // action not matched in run() behaves like "ok".
    m_name = request.value(QLatin1String("Name")).toString(QStringLiteral("unnamed"));
    m_action = request.value(QLatin1String("Do")).toString(QStringLiteral("ok"));
    m_failCode = request.value(QLatin1String("Code")).toInt(1);
    m_failMessage = request.value(QLatin1String("Message")).toString();
    // Clamped to 0..1000 ms. For example, "Ms": 5000 sleeps one second, -3 does not sleep, and a
    // missing value reads 0.
    m_sleepMs = qBound(0, request.value(QLatin1String("Ms")).toInt(0), 1000);
    return true;
}

bool ScriptedCommand::run(KT7ImgProcWorkflow::PipelineContext& pipeline)
{
    g_lastThread = QThread::currentThread();
    // The name joins the trail before the action runs, so a command that fails or throws still
    // shows in trail().
    QStringList& names = pipeline.state<Trail>().names;
    names << m_name;
    if (m_action == QLatin1String("fail")) {
        setError(m_failCode, m_failMessage);
        return false;
    }
    if (m_action == QLatin1String("throw-exception"))
        throw std::runtime_error("scripted failure");
    if (m_action == QLatin1String("throw-string"))
        throw std::string("scripted string");
    if (m_action == QLatin1String("throw-char"))
        throw "scripted text";
    if (m_action == QLatin1String("throw-other"))
        throw 42;
    if (m_action == QLatin1String("sleep"))
        QThread::msleep(static_cast<unsigned long>(m_sleepMs));
    if (m_action == QLatin1String("hold"))
        holdUntilReleased();
    // The probe line includes this command's own name. After commands a and b, a probe named p
    // records "a,b,p".
    if (m_action == QLatin1String("probe"))
        probes() << names.join(QLatin1Char(','));
    return true;
}

KT7ImgProcWorkflow::TcpReply ScriptedCommand::getTcpReply()
{
    QJsonObject reply;
    reply.insert(QLatin1String("Ran"), m_name);
    return keepReply(m_replyTag, reply);
}

QStringList ScriptedCommand::trail(KT7ImgProcWorkflow::PipelineContext& pipeline)
{
    return pipeline.state<Trail>().names;
}

QStringList& ScriptedCommand::probes()
{
    static QStringList list;
    return list;
}

int ScriptedCommand::liveCount()
{
    return g_live;
}

void ScriptedCommand::resetRecords()
{
    probes().clear();
}

bool ScriptedCommand::holding()
{
    const std::lock_guard<std::mutex> lock(hold().mutex);
    return hold().holding;
}

void ScriptedCommand::releaseHeld()
{
    {
        const std::lock_guard<std::mutex> lock(hold().mutex);
        hold().release = true;
    }
    // Notifies after the lock is dropped, so the woken waiter does not block on the mutex it
    // needs.
    hold().released.notify_all();
}

QThread* ScriptedCommand::lastThread()
{
    return g_lastThread;
}

} // namespace KT7Test
