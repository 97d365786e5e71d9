/*
 * Talks to the connect server over HTTPS through one HttpClient. It builds "/Kt7/<command>" URLs
 * from the configured host and port and starts server-online checks, result uploads, update
 * queries and update downloads. Each reply or transport error becomes one end signal, chosen again
 * from the request URL's path. A timer drives a status cycle that starts a request of a kind only
 * while none of that kind is pending. Refused uploads raise the run's unsent count in the result
 * database, and a download is written to the update folder by a receiver sink whose "not stored"
 * reasons come back in the reply. init sets the services that the other steps read, so it comes
 * first.
 */
#include "network/connecthandling.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonObject>
#include <QUrlQuery>

#include <algorithm>
#include <memory>

#include "common/eventlogmsghandler.h"
#include "common/guisettings.h"
#include "common/kt7errorinfo.h"
#include "common/kt7settings.h"
#include "common/servicecollectionbase.h"
#include "common/settings_system.h"
#include "common/settingsdevice.h"
#include "common/systempath.h"
#include "datahandling/database/databaseresult.h"
#include "datahandling/model/runinfo.h"
#include "network/httpclient.h"
#include "network/updatefilereceiver.h"

namespace KT7Connectivity {

namespace {

// Not used as written: updateFolder resolves it through SystemPath on every use.
const char kUpdateFolder[] = "/tmp";
// A package of up to 192 MiB, in base64 inside the reply's JSON, with its header lines.
const qint64 kMaxUpdateReplyBytes = qint64(256) << 20;
// The only CommandResult taken as success; any other, and a reply without one (read as 0), is a
// refusal.
const int kAccepted = 100;

QString updateFolder()
{
    return Kt7Util::SystemPath::resolve(QLatin1String(kUpdateFolder));
}

QJsonObject replyObject(const QByteArray& data)
{
    // Invalid JSON or a non-object document gives an empty object, so every value read from it
    // falls back to its default.
    return QJsonDocument::fromJson(data).object();
}

QVariant wrap(const KT7ErrorInfo& error)
{
    // Gives this object's own errors the same QVariant form as the transport errors HttpClient
    // passes in, so every end signal carries one type.
    return QVariant::fromValue(error);
}

NetworkErrorMsgTable::MsgNo refusalMessage(int code)
{
    // 309 to 311 share one message; any code not listed, 0 from a missing CommandResult included,
    // gets ServerErrorOther.
    switch (code) {
    case 302:
        return NetworkErrorMsgTable::ServerError302;
    case 303:
        return NetworkErrorMsgTable::ServerError303;
    case 304:
        return NetworkErrorMsgTable::ServerError304;
    case 305:
        return NetworkErrorMsgTable::ServerError305;
    case 306:
        return NetworkErrorMsgTable::ServerError306;
    case 307:
        return NetworkErrorMsgTable::ServerError307;
    case 308:
        return NetworkErrorMsgTable::ServerError308;
    case 309:
    case 310:
    case 311:
        return NetworkErrorMsgTable::ServerError309To311;
    default:
        return NetworkErrorMsgTable::ServerErrorOther;
    }
}

} // namespace

// Each name is both the last path segment createCommand sends and what commandOf matches a
// finished request against, so a reply reaches its signal only through the name it was sent with.
ConnectHandling::ConnectHandling(QObject* parent)
    : QObject(parent)
    , m_isServerOnline(QStringLiteral("IsServerOnline"))
    , m_storeResultData(QStringLiteral("StoreResultData"))
    , m_getUpdateFile(QStringLiteral("GetUpdateFile"))
    , m_isUpdateFileAvailable(QStringLiteral("IsUpdateFileAvailable"))
{
    // Registers the type by name, so that it can travel in queued signal connections.
    qRegisterMetaType<KT7ErrorInfo>("KT7ErrorInfo");
    // Each timeout runs one status cycle; only startConnectUpdateStatus starts the timer.
    connect(&m_statusTimer, &QTimer::timeout, this, &ConnectHandling::onConnectUpdateStatus);
}

ConnectHandling::~ConnectHandling()
{
    // Stopped first, so that no cycle can run against the client deleted next.
    m_statusTimer.stop();
    // The client is made without a parent, so it is deleted here; deleting null after
    // enable(false) does nothing.
    delete m_client;
}

bool ConnectHandling::init(ServiceCollectionBase* services, KT7ErrorInfo* error)
{
    m_services = services;
    // No download runs yet: what a kill left of one is only in the way.
    UpdateFileReceiver::removeLeftovers(updateFolder());
    if (!linkEnabled()) {
        qCritical() << __FILE__ << __LINE__ << "settings missing connect handling is not initialized";
        // A disabled or unconfigured link is no failure of init: no client is made and the host
        // and port stay unset.
        return true;
    }
    // The host and port are set whether or not the client's init succeeded; the result is that
    // init's result.
    const bool enabled = enable(true, error);
    const GuiSettings* gui = m_services->settings()->guiSettings();
    setServerConnection(gui->connectIp(), gui->connectPort());
    return enabled;
}

bool ConnectHandling::linkEnabled() const
{
    const KT7Settings* settings = m_services ? m_services->settings() : nullptr;
    // Missing services, settings or GUI settings count as disabled, as does connectDisabled.
    return settings && settings->guiSettings() && !settings->guiSettings()->connectDisabled();
}

bool ConnectHandling::enable(bool on, KT7ErrorInfo* error)
{
    if (!on) {
        if (m_client) {
            // Later, since this may run inside one of the client's own signals.
            m_client->disconnect(this);
            m_client->deleteLater();
            m_client = nullptr;
        }
        return true;
    }
    // Already enabled counts as success, and error is left untouched.
    if (m_client)
        return true;
    m_client = new HttpClient();
    connect(m_client, &HttpClient::transmissionError, this, &ConnectHandling::transmissionError);
    connect(m_client, &HttpClient::received, this, &ConnectHandling::transmissionResult);
    return m_client->init(m_services, error);
}

void ConnectHandling::setServerConnection(const QString& host, int port)
{
    m_host = host;
    m_port = port;
}

QUrl ConnectHandling::createCommand(const QString& command) const
{
    // Part by part, so that no setting text can change the structure.
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(m_host);
    url.setPort(m_port);
    url.setPath(QStringLiteral("/Kt7/") + command);
    return url;
}

ConnectHandling::Command ConnectHandling::commandOf(const QString& requestUrl) const
{
    // Only the path counts, so "/Kt7/IsUpdateFileAvailable?IswId=…" still maps to
    // IsUpdateFileAvailable. Names must match exactly; any other path is None.
    const QString path = QUrl(requestUrl).path();
    const QString folder = QStringLiteral("/Kt7/");
    if (!path.startsWith(folder))
        return Command::None;
    // "/Kt7/StoreResultData" loses its five-character folder and leaves "StoreResultData".
    const QString name = path.mid(folder.size());
    if (name == m_isServerOnline)
        return Command::IsServerOnline;
    if (name == m_storeResultData)
        return Command::StoreResultData;
    if (name == m_isUpdateFileAvailable)
        return Command::IsUpdateFileAvailable;
    if (name == m_getUpdateFile)
        return Command::GetUpdateFile;
    return Command::None;
}

bool ConnectHandling::startTestConnection(KT7ErrorInfo* error)
{
    // enable does not look at linkEnabled, so a test runs even when the settings disable the link.
    if (!enable(true, error))
        return false;
    return startIsServerOnline(error);
}

bool ConnectHandling::startGet(const QString& command, const QList<QPair<QString, QString>>& query,
                               KT7ErrorInfo* error, qint64 maxReplyBytes, std::shared_ptr<ReplySink> sink)
{
    // Without a client (link disabled, or enable(false)), nothing is sent and the error is
    // NotInitialized.
    if (!m_client) {
        m_table.error(error, NetworkErrorMsgTable::NotInitialized);
        return false;
    }
    QUrl url = createCommand(command);
    // An empty list leaves the URL without a query; the values go in as query items, never as
    // appended text.
    if (!query.isEmpty()) {
        QUrlQuery items;
        items.setQueryItems(query);
        url.setQuery(items);
    }
    // True only means the request was handed over; its outcome arrives later through
    // transmissionResult or transmissionError.
    m_client->get(url, maxReplyBytes, std::move(sink));
    return true;
}

bool ConnectHandling::startIsServerOnline(KT7ErrorInfo* error)
{
    return startGet(m_isServerOnline, {}, error, HttpClient::kDefaultMaxReplyBytes);
}

const SettingsDevice* ConnectHandling::deviceSettings() const
{
    // Missing services or settings give null, which the update requests report as NotInitialized.
    return m_services && m_services->settings() ? m_services->settings()->settingsDevice() : nullptr;
}

bool ConnectHandling::startIsIswUpdateAvailable(KT7ErrorInfo* error)
{
    const SettingsDevice* device = deviceSettings();
    if (!device) {
        m_table.error(error, NetworkErrorMsgTable::NotInitialized);
        return false;
    }
    // E.g. IswId "A1" and IswVersion "2.3" give the query IswId=A1&IswVersion=2.3.
    return startGet(m_isUpdateFileAvailable,
                    {{QStringLiteral("IswId"), device->iswId()}, {QStringLiteral("IswVersion"), device->iswVersion()}},
                    error, HttpClient::kDefaultMaxReplyBytes);
}

bool ConnectHandling::startIswDownload(KT7ErrorInfo* error)
{
    const SettingsDevice* device = deviceSettings();
    if (!device) {
        m_table.error(error, NetworkErrorMsgTable::NotInitialized);
        return false;
    }
    // Written into the folder as it arrives, on the client's thread.
    return startGet(m_getUpdateFile, {{QStringLiteral("IswId"), device->iswId()}}, error, kMaxUpdateReplyBytes,
                    std::make_shared<UpdateFileReceiver>(updateFolder()));
}

void ConnectHandling::startConnectUpdateStatus()
{
    // A second start while the timer runs neither restarts the interval nor adds a cycle.
    if (m_statusTimer.isActive())
        return;
    // The first cycle runs at once, not one interval later.
    onConnectUpdateStatus();
    m_statusTimer.start(kStatusInterval);
}

void ConnectHandling::stopConnectUpdateStatus()
{
    m_statusTimer.stop();
}

void ConnectHandling::onConnectUpdateStatus()
{
    // The cycle stops itself; only a new startConnectUpdateStatus resumes it.
    if (!linkEnabled()) {
        m_statusTimer.stop();
        return;
    }
    // A host slower than the loop must not collect a request of each kind every cycle.
    KT7ErrorInfo error;
    // Only a failed start ends the cycle, reported as a failed test; a check still pending lets
    // the cycle go on.
    if (!isPending(Command::IsServerOnline) && !startIsServerOnline(&error)) {
        emit endTestConnection(false, wrap(error), QByteArray());
        return;
    }
    // At most one upload is in flight: the next queued result waits until the previous post has
    // been answered.
    if (!isPending(Command::StoreResultData))
        sendNextQueuedResult();
    if (!isPending(Command::IsUpdateFileAvailable))
        startIsIswUpdateAvailable(nullptr);
}

bool ConnectHandling::isPending(Command command) const
{
    // Without a client nothing is pending, so the start calls fail with NotInitialized instead.
    if (!m_client)
        return false;
    const QStringList urls = m_client->pendingUrls();
    // Matches by kind, so a pending download does not hold back an update query.
    return std::any_of(urls.begin(), urls.end(), [this, command](const QString& url) { return commandOf(url) == command; });
}

void ConnectHandling::sendNextQueuedResult()
{
    DataBaseResult* results = m_services->databaseResult();
    if (!results)
        return;
    RunInfo run;
    QList<int> unreadable;
    const bool found = results->nextReadableResultToSend(run, &unreadable);
    // Runs that could not be read are reported even when no readable result was found.
    reportUnreadable(unreadable, *results->lastError());
    if (!found)
        return;
    const SettingsSystem* system = m_services->settings()->settingsSystem();
    // Without system settings, the sensor flag passed to createJson is false.
    onNewJsonResult(run.createJson(system && system->getOptionExternalTemperatureSensor()));
}

void ConnectHandling::reportUnreadable(const QList<int>& runNumbers, const KT7ErrorInfo& why)
{
    for (int runNo : runNumbers) {
        // Once per run and program start: the status loop passes it over every cycle.
        if (m_reportedUnreadable.contains(runNo))
            continue;
        m_reportedUnreadable.insert(runNo);
        KT7ErrorInfo error;
        // The table logs it.
        m_table.error(&error, NetworkErrorMsgTable::QueuedRunUnreadable, runNo, why.text());
        if (m_services && m_services->eventLogMsgHandler())
            m_services->eventLogMsgHandler()->kt7ErrortoEventLog(QVariant::fromValue(error));
    }
}

void ConnectHandling::onNewJsonResult(QJsonDocument result)
{
    // enable(true) makes a client again if none exists, e.g. after enable(false).
    if (!linkEnabled() || !enable(true))
        return;
    // The posted body comes back as requestData, from which updateResultDb takes RunNo.
    m_client->post(createCommand(m_storeResultData), result.toJson());
}

void ConnectHandling::transmissionResult(QByteArray data, QString requestUrl, QByteArray requestData)
{
    KT7ErrorInfo error;
    // Parsed for every command: e.g. {"CommandResult":303} gives ServerError303 and counts as
    // refused.
    const bool serverError = internalConnectServerError(data, &error);
    switch (commandOf(requestUrl)) {
    case Command::IsServerOnline:
        qInfo() << "**** test connection finished server respond";
        emit endTestConnection(!serverError, wrap(error), data);
        break;
    case Command::StoreResultData: {
        qInfo() << "**** upload result finished server respond";
        // On a refusal the raised count is still written, so written alone is not success.
        const bool written = updateResultDb(requestData, &error, !serverError);
        emit endUploadResult(written && !serverError, wrap(error), data);
        break;
    }
    case Command::IsUpdateFileAvailable:
        qInfo() << "**** is isw update availabe finished server respond. Update available" << !serverError;
        emit endIsIswUpdateAvailable(!serverError, wrap(error), data);
        break;
    case Command::GetUpdateFile: {
        // Stored needs both acceptance and an empty "not stored" list in the reply.
        const bool stored = !serverError && !updateNotStored(data, &error);
        qInfo() << "**** isw download finished server respond. Update stored" << stored;
        emit endIswDownload(stored, wrap(error), data);
        break;
    }
    // A reply whose path names no command here ends without a signal.
    case Command::None:
        break;
    }
}

void ConnectHandling::transmissionError(QVariant error, QString requestUrl)
{
    switch (commandOf(requestUrl)) {
    case Command::IsServerOnline:
        qCritical() << "**** test connection finished not ok";
        emit endTestConnection(false, error, QByteArray());
        break;
    case Command::StoreResultData:
        // The queue value stays: the status loop sends the result again.
        qCritical() << "**** upload result finished not ok";
        emit endUploadResult(false, error, QByteArray());
        break;
    case Command::IsUpdateFileAvailable:
        qCritical() << "**** isw update availabe result finished not ok";
        emit endIsIswUpdateAvailable(false, error, QByteArray());
        break;
    case Command::GetUpdateFile:
        qCritical() << "**** isw download result finished not ok";
        emit endIswDownload(false, error, QByteArray());
        break;
    case Command::None:
        break;
    }
}

bool ConnectHandling::internalConnectServerError(const QByteArray& data, KT7ErrorInfo* error) const
{
    // toInt(0) gives 0 for a missing or non-integer value.
    const int code = replyObject(data).value(QStringLiteral("CommandResult")).toInt(0);
    if (code == kAccepted)
        return false;
    m_table.error(error, refusalMessage(code), code);
    return true;
}

bool ConnectHandling::updateResultDb(const QByteArray& postedBody, KT7ErrorInfo* error, bool accepted)
{
    DataBaseResult* results = m_services ? m_services->databaseResult() : nullptr;
    if (!results) {
        m_table.error(error, NetworkErrorMsgTable::NotInitialized);
        return false;
    }
    // RunNo is read from the body that was posted, not from the reply; a missing one gives 0.
    const int runNo = replyObject(postedBody).value(QStringLiteral("RunNo")).toInt(0);
    // Written as -1 on acceptance; a refusal writes its count instead.
    int value = -1;
    if (!accepted) {
        bool read = false;
        const int current = results->getUnsentValueFromResult(runNo, &read);
        // E.g. a stored 2 becomes 3; an unreadable value restarts at 1.
        value = read ? current + 1 : 1;
        // The count never passes kMaxRefusals: at that point the queue is reset and this run
        // starts again at 1.
        if (value > kMaxRefusals) {
            // Every result refused as often goes back to the front of the queue.
            if (!results->resetNextResultToSend(kMaxRefusals) && error)
                *error = *results->lastError();
            value = 1;
        }
    }
    if (!results->setSingleResultUnsentFlag(runNo, value)) {
        if (error)
            *error = *results->lastError();
        return false;
    }
    return true;
}

bool ConnectHandling::updateNotStored(const QByteArray& data, KT7ErrorInfo* error) const
{
    // A missing key or a non-array value gives an empty list, which counts as stored.
    const QJsonArray why = replyObject(data).value(QLatin1String(UpdateFileReceiver::kNotStored)).toArray();
    if (why.isEmpty())
        return false;
    // at() past the end gives an undefined value whose string is empty, so a one-entry list still
    // forms a message.
    m_table.error(error, NetworkErrorMsgTable::UpdateNotSaved, why.at(0).toString(), why.at(1).toString());
    return true;
}

} // namespace KT7Connectivity
