/*
 * Builds the test bench around a service collection: a temporary sysroot, fake tools, and settings
 * files with the SD card's database folders. The constructor lays out the settings through
 * editSettings. For unedited benches after the first one, it writes back the tree the first
 * unedited bench left, which skips the settings' start. create() and init() then make and start a
 * ServiceCollection with fixed start arguments. copyFirstStartDatabases and
 * startWithDatabasesOutside prepare the database states that some tests start from.
 */
#include "tests/support/servicebench/servicebench.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "common/kt7settings.h"
#include "common/settingsdevice.h"
#include "servicecollection/servicecollection.h"
#include "tests/support/inifiletext.h"

namespace KT7Test {

namespace {

// The arguments handed to init: the settings index below the sysroot, plus fixed version, module
// and folder texts.
const char kFilePathSettings[] = "/opt/Device/isw/settings/filepath.ini";
const char kVersion[] = "1.2.0.16677";
const char kModuleId[] = "XERA16-SF-0002";
const char kApplicationFolder[] = "/opt/Device/isw/bin";
// How a folder stands in TestSysroot::tree().
const char kFolder[] = "<dir>";

// Swallows every message while the first-start databases are made.
void discardMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

// The databases a first start made, by their path below the sysroot.
QMap<QString, QByteArray> makeFirstStartDatabases()
{
    // Left empty on any failure, which copyFirstStartDatabases takes to mean not made.
    QMap<QString, QByteArray> files;
    // The missing devices' complaints belong to no test.
    const QtMessageHandler previous = qInstallMessageHandler(&discardMessage);
    {
        // A bench of its own with factory settings, so the databases come from a plain first start
        // and no test's edits.
        ServiceBench maker;
        if (maker.isValid()) {
            std::unique_ptr<ServiceCollection> services = maker.create();
            // The devices are missing: only the databases count here.
            maker.init(*services);
            const SettingsDevice* device = services->settings()->settingsDevice();
            // The paths are read before the collection is reset, because device belongs to its
            // settings.
            const QStringList paths{device->methodPath(), device->resultPath(), device->userDbPath()};
            // Closed, so that each file holds all of its database.
            services.reset();
            // cleanPath drops a trailing slash, so the prefix test and mid() work. For example,
            // root "/tmp/x" and path "/tmp/x/data/result.db" give the key "/data/result.db".
            const QString root = QDir::cleanPath(maker.root().root());
            for (const QString& path : paths) {
                const QByteArray content = KT7Test::readTextFile(path);
                // A database outside the sysroot, or an empty file, drops all of them, so callers
                // get all three databases or none.
                if (!path.startsWith(root + QLatin1Char('/')) || content.isEmpty()) {
                    files.clear();
                    break;
                }
                files.insert(path.mid(root.size()), content);
            }
        }
    }
    // Restored only after the block has destroyed the bench, so its destructor's messages are
    // swallowed too.
    qInstallMessageHandler(previous);
    return files;
}

} // namespace

ServiceBench::ServiceBench(const std::function<void(KT7Settings&)>& edit)
    : m_tools(FakeTools::destructiveTools() << QStringLiteral("cat") << QStringLiteral("uname")
                                            << QStringLiteral("blkid") << QStringLiteral("sync"))
{
    // An unusable root or tool set leaves m_valid false.
    if (!m_root.isValid() || !m_tools.isValid())
        return;
    // Below a fresh root the settings' pass without edits lays out the same
    // tree every time: the first bench's is written again, without the
    // settings' start (which runs two tools).
    static QMap<QString, QByteArray> factoryTree;
    // factoryTree is shared by every bench in the process and is used only when no edit is given.
    if (!edit && !factoryTree.isEmpty()) {
        m_valid = true;
        // Every entry is written even after a failure, because m_valid comes last in the &&. It
        // ends true only if each folder (marked by kFolder) and each file was made.
        for (auto it = factoryTree.cbegin(); it != factoryTree.cend(); ++it)
            m_valid = (it.value() == kFolder ? m_root.mkpath(it.key()) : m_root.writeFile(it.key(), it.value()))
                      && m_valid;
        return;
    }
    // The SD card's folders of the databases, as the instrument has them.
    bool folders = true;
    // folders records whether all three database folders were made; edit runs in the same settings
    // pass, after them.
    m_valid = editSettings([&folders, &edit](KT7Settings& settings) {
        const SettingsDevice* device = settings.settingsDevice();
        // QFileInfo::path() gives the folder, for example "/x/data" for "/x/data/result.db".
        for (const QString& file : {device->methodPath(), device->resultPath(), device->userDbPath()})
            folders = QDir().mkpath(QFileInfo(file).path()) && folders;
        if (edit)
            edit(settings);
    }) && folders;
    // Only the first valid unedited bench records its tree.
    if (m_valid && !edit && factoryTree.isEmpty()) {
        // Only when no file names the root itself.
        const QMap<QString, QByteArray> tree = m_root.tree();
        const QByteArray root = QFile::encodeName(m_root.root());
        // A file whose text holds this bench's absolute root would point later benches into this
        // temporary folder, so such a tree is not kept.
        if (std::none_of(tree.cbegin(), tree.cend(), [&root](const QByteArray& entry) { return entry.contains(root); }))
            factoryTree = tree;
    }
}

ServiceBench::~ServiceBench() = default;

std::unique_ptr<ServiceCollection> ServiceBench::create()
{
    // Both create variants pass the bench's notification and event log tables; the second also
    // passes the given device layers.
    return std::make_unique<ServiceCollection>(nullptr, &m_notifications, &m_eventLogMessages);
}

std::unique_ptr<ServiceCollection> ServiceBench::create(const Services::DeviceLayers& devices)
{
    return std::make_unique<ServiceCollection>(nullptr, &m_notifications, &m_eventLogMessages, devices);
}

ServiceBench::StartArguments ServiceBench::startArguments() const
{
    // Only the settings path depends on the bench, because it lies below this sysroot; the other
    // three texts are fixed.
    return StartArguments{m_root.path(QString::fromLatin1(kFilePathSettings)), QString::fromLatin1(kVersion),
                          QString::fromLatin1(kModuleId), QString::fromLatin1(kApplicationFolder)};
}

bool ServiceBench::initSettings(KT7Settings& settings)
{
    const StartArguments arguments = startArguments();
    settings.init(arguments.filePathSettings, arguments.version, arguments.moduleId, arguments.applicationFolder);
    // The result of init itself is not checked; the settings count as loaded when both the device
    // and the hardware settings exist.
    return settings.settingsDevice() && settings.hardwareSettings();
}

bool ServiceBench::editSettings(const std::function<void(KT7Settings&)>& edit)
{
    KT7Settings settings;
    if (!initSettings(settings))
        return false;
    // edit runs only on settings that loaded.
    edit(settings);
    return true;
}

bool ServiceBench::copyFirstStartDatabases()
{
    // Made once per process, on the first call. An empty map from any failure there makes every
    // call return false.
    static const QMap<QString, QByteArray> files = makeFirstStartDatabases();
    if (files.isEmpty())
        return false;
    for (auto it = files.constBegin(); it != files.constEnd(); ++it) {
        // The keys are paths below a sysroot, so each file lands at the same place in this bench's
        // root.
        if (!m_root.writeFile(it.key(), it.value()))
            return false;
    }
    return true;
}

std::unique_ptr<ServiceCollection> ServiceBench::startWithDatabasesOutside()
{
    // Both names point into /tmp/outside below the sysroot, where files holding plain text are
    // laid.
    const QString folder = m_root.path(QStringLiteral("/tmp/outside"));
    const QString results = folder + QStringLiteral("/result.db");
    const QString events = folder + QStringLiteral("/event_log/");
    // The event log path keeps its trailing slash, so it names a folder.
    if (!QDir().mkpath(events) || !m_root.writeFile(QStringLiteral("/tmp/outside/result.db"), "outside")
        || !m_root.writeFile(QStringLiteral("/tmp/outside/event_log/logevent.db"), "outside")
        || !editSettings([&](KT7Settings& settings) {
               settings.settingsDevice()->setResultPath(results);
               settings.settingsDevice()->setEventLogPath(events);
           }))
        return nullptr;
    std::unique_ptr<ServiceCollection> services = create();
    // The devices are missing: only the databases count here.
    init(*services);
    return services;
}

} // namespace KT7Test
