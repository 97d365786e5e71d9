/*
 * Assembles the instrument services a measurement uses, all fed by fakes. A fake I2C bus holds
 * canned sensor answers, and the board and ambient sensors are initialised on it. An external
 * temperature sensor shares a FakeHidraw, the settings' run counter is ensured, and a result
 * database lives in a temporary directory. The object is valid only if every part came up.
 */
#include "tests/support/measurement/measurementservicecollection.h"

#include <atomic>

#include <sys/stat.h>

#include <QFile>

#include "common/instrumentrunnumber.h"
#include "common/kt7settings.h"
#include "common/settings_system.h"
#include "tests/support/fakei2cbus.h"
#include "tests/support/testsysroot.h"

namespace KT7Test {

namespace {

const QString kDongleNode = QStringLiteral("/dev/hidraw3");

} // namespace

MeasurementServiceCollection::MeasurementServiceCollection(KT7Settings* settings, TestSysroot& root, int maxResults)
    : StubServiceCollection(settings)
    , m_root(root)
    , m_hidraw(std::make_shared<FakeHidraw>())
    , m_maxResults(maxResults)
{
    // Needs settings, a /dev in the sysroot, a working bus and a temporary directory; otherwise
    // m_valid stays false.
    if (!settings || !m_root.mkpath(QStringLiteral("/dev")) || !m_bus.setUp() || !m_dir.isValid())
        return;
    // The canned answers are in place before the sensors are initialised on this bus.
    m_bus.fake->setRegisters(BoardSensorAddress, 0, bytes({0x19, 0xA0}));
    m_bus.fake->setReply(AmbientSensorAddress, 0xE3, bytes({0x60, 0x00, 0x55}));
    m_bus.fake->setReply(AmbientSensorAddress, 0xE5, bytes({0x90, 0x00, 0x4D}));
    m_bus.fake->setReply(AmbientSensorAddress, 0xE7, bytes({0x3A, 0x1E}));
    // The ambient sensor is only tried when the board sensor succeeded.
    const bool sensors = m_board.init(m_bus.bus.get(), BoardSensorAddress)
        && m_ambient.init(m_bus.bus.get(), AmbientSensorAddress);

    // The sensor shares m_hidraw with this object, so plugDongle and unplugDongle change what it
    // sees.
    m_dongle = std::make_unique<Hardware::ExternalTemperatureSensor>(m_hidraw, 50);
    // The run counter comes with the installation.
    InstrumentRunnumber* numbers = runnumber();
    // An existing counter (at least 0) is kept; otherwise one is created starting at 0.
    const bool counter = numbers && (numbers->runnumber() >= 0 || numbers->create(0));
    m_valid = sensors && counter && m_dongle->init() && openResults();
}

MeasurementServiceCollection::~MeasurementServiceCollection()
{
    // The dongle's thread ends before its device layer; the sensors before their bus.
    m_dongle.reset();
    // The database closes before the bus goes down; its temporary directory is removed afterwards
    // by member destruction.
    m_results.reset();
    m_bus.tearDown();
}

const InstrumentRunnumber* MeasurementServiceCollection::runnumber() const
{
    // Null when the collection was given no settings.
    return settings() ? settings()->runnumber() : nullptr;
}

InstrumentRunnumber* MeasurementServiceCollection::runnumber()
{
    return settings() ? settings()->runnumber() : nullptr;
}

QString MeasurementServiceCollection::resultPath() const
{
    return m_dir.filePath(QStringLiteral("result.db"));
}

bool MeasurementServiceCollection::plugDongle()
{
    // A FIFO stands in for the device node: the scan lists system files only.
    const QString path = m_root.path(kDongleNode);
    // Registered with the fake first; mkfifo fails if the node already exists.
    m_hidraw->addNode(path);
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

void MeasurementServiceCollection::unplugDongle()
{
    const QString path = m_root.path(kDongleNode);
    m_hidraw->removeNode(path);
    QFile::remove(path);
}

// The static counter gives every opened database a distinct connection name, MEASUREMENT-1,
// MEASUREMENT-2 and so on, across instances and reopenings.
bool MeasurementServiceCollection::openResults()
{
    static std::atomic<int> serial {0};
    // The old database is unregistered before it is replaced, so the stub never points at a
    // destroyed one; the new one is registered even when opening failed.
    setDatabaseResult(nullptr);
    m_results = std::make_unique<DataBaseResult>();
    const bool open = m_results->initializeResult(resultPath(), QStringLiteral("MEASUREMENT-%1").arg(++serial),
                                                  m_maxResults, settings()->settingsSystem());
    setDatabaseResult(m_results.get());
    return open;
}

bool MeasurementServiceCollection::setExternalOption(bool on)
{
    // The result file's sample columns follow the option when it is opened.
    settings()->settingsSystem()->setOptionExternalTemperatureSensor(on);
    return openResults();
}

} // namespace KT7Test
