#ifndef KT7TEST_SERVICEBENCH_H
#define KT7TEST_SERVICEBENCH_H

#include <functional>
#include <memory>

#include <QString>

#include "gui/shell/eventlogmessagetable.h"
#include "gui/shell/notificationtable.h"
#include "servicecollection/devicelayers.h"
#include "tests/support/faketools.h"
#include "tests/support/testsysroot.h"

class KT7Settings;
class ServiceCollection;

namespace KT7Test {

// What a service collection needs around it in a test: a temporary sysroot
// with the SD card's data folders, recording stand-ins of the tools it and
// the settings run (the destructive ones, "cat", "uname", "blkid", "sync"),
// and the program's two notification catalogues.
class ServiceBench
{
public:
    // edit, when given, changes the settings files in the same pass that
    // lays out the data folders.
    explicit ServiceBench(const std::function<void(KT7Settings&)>& edit = {});
    ~ServiceBench();
    ServiceBench(const ServiceBench&) = delete;
    ServiceBench& operator=(const ServiceBench&) = delete;

    bool isValid() const { return m_valid; }
    TestSysroot& root() { return m_root; }
    const TestSysroot& root() const { return m_root; }
    FakeTools& tools() { return m_tools; }
    NotificationTable* notifications() { return &m_notifications; }
    EventLogMessageTable* eventLogMessages() { return &m_eventLogMessages; }

    // On the platform's devices, or on the given layers.
    std::unique_ptr<ServiceCollection> create();
    std::unique_ptr<ServiceCollection> create(const Services::DeviceLayers& devices);
    // The arguments main hands over to init.
    struct StartArguments
    {
        QString filePathSettings;
        QString version;
        QString moduleId;
        QString applicationFolder;
    };
    StartArguments startArguments() const;
    // init with those arguments, of a service collection, a business logic or a context.
    template<typename Component>
    bool init(Component& component) const
    {
        const StartArguments arguments = startArguments();
        return component.init(arguments.filePathSettings, arguments.version, arguments.moduleId,
                              arguments.applicationFolder);
    }

    // Changes the settings files before a start, through a settings root of
    // its own; false when they could not be loaded.
    bool editSettings(const std::function<void(KT7Settings&)>& edit);
    // Loads the bench's settings files into settings, as the collection does.
    bool initSettings(KT7Settings& settings);

    // Lays the method, result and user databases as a first start on the
    // factory settings makes them: copies of the ones this process made
    // once, for tests that are not about making them (a first start spends
    // most of its time there). False when they could not be made or copied.
    bool copyFirstStartDatabases();

    // A collection started on the platform's devices after the result
    // database and the event log were named outside the data folders, where
    // files of those names lie: it opens the factory files instead. Null
    // when the settings could not be written.
    std::unique_ptr<ServiceCollection> startWithDatabasesOutside();

private:
    TestSysroot m_root;
    FakeTools m_tools;
    NotificationTable m_notifications;
    EventLogMessageTable m_eventLogMessages;
    bool m_valid = false;
};

} // namespace KT7Test

#endif // KT7TEST_SERVICEBENCH_H
