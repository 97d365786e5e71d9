/*
 * Prepares a service bench for building KT7Context objects. It installs fake CUPS tools, makes the
 * replay folder under the sysroot and points the camera settings at it, and sets m_valid only when
 * every step succeeded. create() then fills in defaults on a ContextSetup before it constructs the
 * context.
 */
#include "tests/support/contextbench/contextbench.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "common/hardwaresettings.h"
#include "common/kt7settings.h"
#include "common/settings_camera.h"
#include "context/kt7context.h"
#include "tests/support/network/switchedonlinestate.h"

namespace KT7Test {

namespace {

const char kReplayFolder[] = "/media/sdcard/kt/dummy_image_folder";

} // namespace

ContextBench::ContextBench(Camera camera, const QString& frames)
{
    // What the printer's start runs; nothing reaches a real CUPS.
    bool tools = m_bench.isValid();
    // Because && short-circuits, no tools are added after the first one that fails, and the
    // constructor then returns with m_valid still false.
    for (const char* tool : {"cancel", "lpstat", "lpinfo", "lsusb", "cupsenable"})
        tools = tools && m_bench.tools().addTool(QString::fromLatin1(tool));
    if (!tools)
        return;
    const QString folder = m_bench.root().path(QString::fromLatin1(kReplayFolder));
    if (!QDir().mkpath(QFileInfo(folder).path()))
        return;
    // When frames are given, the folder itself is a symbolic link to them, so only its parent was
    // created. Otherwise an empty folder is made.
    if (!frames.isEmpty() ? !QFile::link(frames, folder) : !QDir().mkpath(folder))
        return;
    // The settings get the unrooted path, while the folder on disk lives under the sysroot's copy
    // of that path.
    m_valid = m_bench.editSettings([camera](KT7Settings& settings) {
        SettingsCamera* cameraSettings = settings.hardwareSettings()->settingsCamera();
        cameraSettings->setDummyCameraInterfaceEnabled(camera == Camera::Replay);
        cameraSettings->setDummyImageFolder(QString::fromLatin1(kReplayFolder));
    });
}

ContextBench::~ContextBench() = default;

std::unique_ptr<KT7Context> ContextBench::create(ContextSetup setup)
{
    if (!setup.onlineState)
        setup.onlineState = new SwitchedOnlineState(true);
    // When the caller supplied an online state of another type, this is null, and so online()
    // returns null.
    m_online = dynamic_cast<SwitchedOnlineState*>(setup.onlineState);
    // The fixed studio port is replaced by 0, which the header describes as a free port.
    if (setup.studioPort == KT7Connectivity::TcpServer::StudioPort)
        setup.studioPort = 0;
    return std::make_unique<KT7Context>(nullptr, m_bench.notifications(), m_bench.eventLogMessages(), setup);
}

QString ContextBench::replayFolder() const
{
    return m_bench.root().path(QString::fromLatin1(kReplayFolder));
}

bool ContextBench::renderFrames(const QString& folder)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::ForwardedChannels);
    tool.start(QStringLiteral(KT7_REPLAY_FRAMES), {folder, QStringLiteral("png")});
    // Waits up to ten minutes. A timeout, a crash and a nonzero exit code all count as failure.
    return tool.waitForFinished(600000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

} // namespace KT7Test
