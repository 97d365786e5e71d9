/*
 * Runs the METHod commands over the studio link against the method database of a service-bench
 * collection, with ScpiCom registered in the handler factories so framed SCPI messages reach it.
 * EditingContext lets the data model run commands on a copy of its method, kept only on success,
 * and fieldsOf turns a method into comparable lines. Tests cover saving on one connection and
 * loading on another, load and save refusals with their notifications, deletion, card rows applied
 * by the data model, the single edit right and its idle expiry under an injected clock, and how
 * the edited method fares at the connection cap. init sets process-wide factory pointers that
 * cleanup clears before the objects they point to are destroyed.
 */
#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include <QtTest>

#include "common/kt7settings.h"
#include "common/settings_system.h"
#include "datahandling/database/databasemethod.h"
#include "datahandling/model/datamodel.h"
#include "network/commandhandlerfactory.h"
#include "network/connectionlimits.h"
#include "scpicom/scpicom.h"
#include "scpicom/scpihandler.h"
#include "scpicom/scpihandlerfactory.h"
#include "scpicom/scpimethodeditor.h"
#include "servicecollection/servicecollection.h"
#include "tests/network/linkfixture.h"
#include "tests/support/logcapture.h"
#include "tests/support/network/framedclient.h"
#include "tests/support/servicebench/servicebench.h"
#include "tests/support/stubcontext.h"

using KT7Connectivity::ScpiMessage;

namespace {

// The application context's part in method editing: the data model's
// commands run on a copy of the method in the variant, which gets the copy
// back only when the command succeeded.
class EditingContext : public KT7Test::StubContext
{
public:
    // The ScpiCom is borrowed; the test owns it and destroys it after this context.
    EditingContext(ServiceCollectionBase* services, ScpiCom* scpi)
        : StubContext(services)
        , m_scpi(scpi)
    {
    }

    ScpiCom* scpiParser() override { return m_scpi; }

    // Without a variant it returns false and leaves success untouched. Otherwise the command runs
    // on a copy taken out of the variant, which is replaced only on success, so a failing command
    // leaves the caller's method as it was; success, when given, gets the same result that is
    // returned.
    bool handleScpiCommandMethod(const QString& command, QVariant* method, bool* success) override
    {
        if (!method)
            return false;
        Method edited = method->value<Method>();
        QString answer;
        const bool ok = m_scpi->handleScpiCommandMethod(command, answer, edited);
        if (success)
            *success = ok;
        if (ok)
            *method = QVariant::fromValue(edited);
        return ok;
    }

private:
    ScpiCom* m_scpi;
};

// Every field of a method the METHod commands reach, one line each.
QStringList fieldsOf(const Method& method)
{
    QStringList lines;
    const MethodInfo& info = method.methodInfo();
    // Name, lot, product and the four declared counts, joined with '|'.
    lines << QStringList{info.methodName(), info.lotId(), info.productId(), QString::number(info.scanCount()),
                         QString::number(info.sampleCount()), QString::number(info.paraCount()),
                         QString::number(info.evalCount())}
                 .join('|');
    // arg with two strings fills the two lowest markers left, %5 and %6, in one call, so the
    // sample number goes to %7; the row line below does the same for %2 and %3.
    for (const MethodScanList& scan : method.scanList())
        lines << QStringLiteral("scan %1|%2|%3|%4|%5|%6|%7")
                     .arg(scan.scanNo())
                     .arg(scan.noise())
                     .arg(scan.xStart())
                     .arg(scan.xEnd())
                     .arg(scan.placeHolder(), scan.roiId())
                     .arg(scan.sampleNo());
    for (const MethodSampleList& sample : method.sampleList())
        lines << QStringLiteral("sample %1|%2|%3|%4|%5|%6")
                     .arg(sample.sampleNo())
                     .arg(sample.sampleName())
                     .arg(sample.isDilutionAllowed())
                     .arg(sample.dilutionFactor())
                     .arg(sample.isIncubationSwitchOffAllowed())
                     .arg(sample.incuTime());
    for (const ParameterData& parameter : method.parameterList()) {
        const ParaInfoData& peak = parameter.info();
        const ParaEvalData& eval = parameter.evalInfo();
        const ParaEvalCalData& cal = parameter.evalCal();
        lines << QStringLiteral("parameter %1|%2|%3|%4").arg(parameter.number()).arg(parameter.name())
                     .arg(parameter.report()).arg(parameter.applyDilutionFactor());
        lines << QStringLiteral("peak %1|%2|%3|%4|%5").arg(peak.scanNo()).arg(peak.highestPeak())
                     .arg(peak.position()).arg(peak.tol()).arg(peak.relativeTo());
        lines << QStringLiteral("eval %1|%2|%3|%4|%5").arg(eval.evalFct()).arg(eval.base()).arg(eval.left())
                     .arg(eval.right()).arg(eval.slope());
        lines << QStringLiteral("cal %1|%2|%3|%4|%5|%6|%7").arg(cal.fct()).arg(cal.name()).arg(cal.min())
                     .arg(cal.max()).arg(cal.unit()).arg(cal.format()).arg(cal.functionParameter());
        // Both ratios share one line format, so one loop over their addresses writes them.
        for (const ParaEvalRatioData* ratio : {&parameter.evalRatioBC(), &parameter.evalRatioAC()})
            lines << QStringLiteral("ratio %1|%2|%3").arg(ratio->fct()).arg(ratio->ratioWith()).arg(ratio->par());
        for (const ParaBinData& bin : parameter.binList())
            lines << QStringLiteral("bin %1|%2|%3").arg(bin.no()).arg(bin.result()).arg(bin.limit());
    }
    // Conditions become first=second joined with ',' so a row fits on one line.
    for (const FinalEvalResultRow& row : method.finalEvaluationMatrix()) {
        QStringList conditions;
        for (const FinalEvalResultRow::Condition& condition : row.condition())
            conditions << QStringLiteral("%1=%2").arg(condition.first).arg(condition.second);
        lines << QStringLiteral("row %1|%2|%3").arg(row.no()).arg(row.result(), conditions.join(','));
    }
    return lines;
}

// A method in the order the studio builds one.
const QStringList kBuild{
    "METH:INFO 'CRP;L123;P9'",
    "METH:SCLI:COUN 2",
    "METH:SALI:COUN 1",
    "METH:SCLI1 '5;10;90;;R1;1'",
    "METH:SCLI2 '3;5;95;ph;R2;1'",
    "METH:SALI1 'Serum;1;2.5;0;600'",
    "METH:PARAMLI:COUN 2",
    "METH:PARAMLI1:PARAM 'Total;1;1'",
    "METH:PARAMLI1:PEAK '1;1;12.5;0.25;0'",
    "METH:PARAMLI1:EVINFO '2;1;1.5;1.25;3.5'",
    "METH:PARAMLI1:EVCAL '1;CRP;0.5;200;mg/l;2;~;1.5;~;0'",
    "METH:PARAMLI1:BINLI 'neg;1.5;pos'",
    "METH:PARAMLI1:EVRATBC '2;3;~;0.5'",
    "METH:PARAMLI1:EVRATAC '1;2;4;~'",
    "METH:PARAMLI2:PARAM 'Control;0'",
    "METH:PARAMLI2:PEAK '2;0;30;2;1'",
    "METH:FINEV:COUN 2",
    "METH:FINEV1 'Positive;2;1'",
    "METH:FINEV2 'Negative;1;1'",
};

// One query for each field kBuild sets, so two connections' views of the whole method can be
// compared.
const QStringList kQueries{
    "METH:INFO?", "METH:SCLI:COUN?", "METH:SCLI1?", "METH:SCLI2?", "METH:SALI:COUN?", "METH:SALI1?",
    "METH:PARAMLI:COUN?", "METH:PARAMLI1:PARAM?", "METH:PARAMLI1:PEAK?", "METH:PARAMLI1:EVINFO?",
    "METH:PARAMLI1:EVCAL?", "METH:PARAMLI1:BINLI:COUN?", "METH:PARAMLI1:BINLI?", "METH:PARAMLI1:EVRATBC?",
    "METH:PARAMLI1:EVRATAC?", "METH:PARAMLI2:PARAM?", "METH:PARAMLI2:PEAK?", "METH:FINEV:COUN?", "METH:FINEV1?",
    "METH:FINEV2?",
};

// Any change, load or save from a connection other than the editing one starts with this; tests
// use startsWith since more text may follow.
const QString kEditedElsewhere = QStringLiteral("Err: the method is being edited by another studio connection");

// The instrument's times shortened 1:60, so that a row takes seconds: 30 s
// without a request make a connection quiet, a newcomer every 0.5 s.
constexpr int kQuietMs = 500;
// 30 s / 60 = 500 ms and 0.5 s / 60 ≈ 8 ms.
constexpr int kArrivalMs = 8;

// Peers of two other PCs that keep the studio link full (one address alone
// holds no more than its share of the places): a new connection arrives
// every little while, and each one that gets in keeps its place in the way
// its kind does.
class Crowd
{
public:
    Crowd(quint16 port, const QString& kind)
        : m_port(port)
        , m_kind(kind)
    {
        // Both timers fire until the Crowd is destroyed at the end of its test.
        QObject::connect(&m_arrivals, &QTimer::timeout, [this] { arrive(); });
        QObject::connect(&m_pings, &QTimer::timeout, [this] { ping(); });
    }

    // Arrivals every kArrivalMs; only "pinging keepers" also send every 10 ms.
    void start()
    {
        m_arrivals.start(kArrivalMs);
        if (m_kind == "pinging keepers")
            m_pings.start(10);
    }

private:
    void arrive()
    {
        // Peers already closed are dropped first, so the list holds only live or connecting
        // clients.
        m_peers.erase(std::remove_if(m_peers.begin(), m_peers.end(),
                                     [](const std::unique_ptr<KT7Test::FramedClient>& peer) { return peer->closed(); }),
                      m_peers.end());
        // Consecutive arrivals alternate between two loopback source addresses by the parity of
        // m_arrived.
        const QHostAddress from(QStringLiteral("127.0.0.%1").arg(2 + m_arrived++ % 2));
        auto peer = std::make_unique<KT7Test::FramedClient>(m_port, from);
        KT7Test::FramedClient* joined = peer.get();
        const QString kind = m_kind;
        // Runs once the socket connects; with joined as context object, the connection goes with
        // the client if it is destroyed first. Stalled half frames send half a frame and stop,
        // slow half frames hand the whole frame to startDribble with 40, and keepers send nothing
        // here.
        QObject::connect(&joined->socket(), &QAbstractSocket::connected, joined, [joined, kind] {
            // A SCPI frame with 1000 bytes of payload, so half of it is still an unfinished frame.
            const QByteArray frame = KT7Test::studioFrame(ScpiMessage, QByteArray(1000, 'h'));
            if (kind == "stalled half frames")
                joined->send(frame.left(frame.size() / 2));
            else if (kind == "slow half frames")
                joined->startDribble(frame, 40);
        });
        m_peers.push_back(std::move(peer));
    }

    void ping()
    {
        // Only connected peers are sent to; each gets a frame of the ignored message type, not a
        // SCPI command.
        for (const auto& peer : m_peers) {
            if (peer->isConnected())
                peer->send(KT7Test::studioFrame(KT7Connectivity::IgnoredMessage, "ping"));
        }
    }

    quint16 m_port;
    QString m_kind;
    QTimer m_arrivals;
    QTimer m_pings;
    int m_arrived = 0;
    // Owns every peer; they close with the Crowd.
    std::vector<std::unique_ptr<KT7Test::FramedClient>> m_peers;
};

} // namespace

// The METHod commands over the studio link, on the service collection's
// method database in a temporary sysroot.
class TestScpiMethodLink : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void buildSaveAndLoadOnAnotherConnection();
    void loadRefusals();
    void saveFollowsTheReplaceSetting();
    void deletion();
    void dataModelAppliesCardRows();
    void oneConnectionEditsTheMethodAtATime();
    void editRightEndsAfterAnIdleTime();
    void unsavedMethodGoesWithItsConnection();
    void studioKeepsItsPlaceAtTheCap_data();
    void studioKeepsItsPlaceAtTheCap();
    void editingConnectionKeepsItsPlace();

private:
    QStringList exchange(KT7Test::FramedClient& client, const QStringList& lines);
    QStringList build(KT7Test::FramedClient& client);
    bool storeDirectly(const QString& lot, const QString& expiry);

    std::unique_ptr<KT7Test::ServiceBench> m_bench;
    std::unique_ptr<ServiceCollection> m_services;
    std::unique_ptr<ScpiCom> m_scpi;
    std::unique_ptr<EditingContext> m_context;
    // Its address goes to the command handler factory in init, so it must outlive that
    // registration, which cleanup removes.
    ScpiHandlerFactory m_factory;
    std::unique_ptr<KT7Test::LinkFixture> m_link;
    // 0 until the link fixture starts; init requires a nonzero port.
    quint16 m_port = 0;
};

void TestScpiMethodLink::initTestCase()
{
    // QSignalSpy needs this type registered to keep the notification argument that loadRefusals
    // reads back with value<>().
    qRegisterMetaType<Global::NotificationType>();
}

void TestScpiMethodLink::init()
{
    m_bench = std::make_unique<KT7Test::ServiceBench>();
    QVERIFY(m_bench->isValid());
    m_services = m_bench->create();
    m_bench->init(*m_services);
    // The load, save and delete tests run on this database.
    QVERIFY(m_services->databaseMethod());
    m_scpi = std::make_unique<ScpiCom>();
    m_context = std::make_unique<EditingContext>(m_services.get(), m_scpi.get());
    m_scpi->initialize(m_context.get());
    // The handler factories reach ScpiCom through these static registrations, not through the
    // context.
    ScpiHandlerFactory::setScpiParser(m_scpi.get());
    KT7Connectivity::CommandHandlerFactory::instance().setScpiHandlerFactory(&m_factory);
    m_link = std::make_unique<KT7Test::LinkFixture>();
    m_port = m_link->start();
    QVERIFY(m_port != 0);
}

void TestScpiMethodLink::cleanup()
{
    // Clears an injected clock first: editRightEndsAfterAnIdleTime's lambda captures a local that
    // is gone after the test. The link then goes before the factory pointers are cleared and the
    // parser destroyed, and the rest follows in reverse order of creation.
    ScpiMethodEditor::setClock(nullptr);
    m_link.reset();
    KT7Connectivity::CommandHandlerFactory::instance().setScpiHandlerFactory(nullptr);
    ScpiHandlerFactory::setScpiParser(nullptr);
    ScpiHandler::setScpiParser(nullptr);
    m_context.reset();
    m_scpi.reset();
    m_services.reset();
    m_bench.reset();
}

// Sends one line at a time and waits until the answer count grows by one, so each answer pairs
// with its line; on a timeout it appends a "no answer to" entry naming the line and stops, so the
// comparison that follows fails readably.
QStringList TestScpiMethodLink::exchange(KT7Test::FramedClient& client, const QStringList& lines)
{
    QStringList answers;
    for (const QString& line : lines) {
        const int before = client.answers().size();
        client.send(KT7Test::studioFrame(ScpiMessage, line.toUtf8()));
        if (!client.waitForAnswers(before + 1))
            return answers << QStringLiteral("no answer to ") + line;
        answers << QString::fromUtf8(client.answers().last().payload);
    }
    return answers;
}

QStringList TestScpiMethodLink::build(KT7Test::FramedClient& client)
{
    return exchange(client, kBuild);
}

// Writes a method named "Old" with product P9 straight to the database, bypassing the SCPI
// commands, so load and delete have an entry to find; returns the database's result.
bool TestScpiMethodLink::storeDirectly(const QString& lot, const QString& expiry)
{
    Method method;
    method.methodInfo().setMethodName("Old");
    method.methodInfo().setLotId(lot);
    method.methodInfo().setProductId("P9");
    method.methodInfo().setExpiryDate(expiry);
    return m_services->databaseMethod()->methodToDb(method, false, false);
}

void TestScpiMethodLink::buildSaveAndLoadOnAnotherConnection()
{
    KT7Test::FramedClient a(m_port);
    QVERIFY(a.waitForConnected());
    const QStringList built = build(a);
    QCOMPARE(built.count("Ok:"), kBuild.size());
    const QStringList answersOnA = exchange(a, kQueries);
    QVERIFY(!answersOnA.contains("Err:"));
    const QStringList fields = fieldsOf(m_scpi->methodUnderEdit());
    // The method is later found by its lot and product from METH:INFO, whatever text the save
    // argument carries.
    QCOMPARE(exchange(a, {"METH:SAVE 'any'"}), QStringList{"Ok:"});

    KT7Test::FramedClient b(m_port);
    QVERIFY(b.waitForConnected());
    // LOAD takes three ':'-separated fields, lot and product last, and replaces the info that was
    // set just before.
    QCOMPARE(exchange(b, {"METH:INFO 'X;Y;Z'", "METH:LOAD 'x:L123:P9'"}), (QStringList{"Ok:", "Ok:"}));
    QCOMPARE(exchange(b, kQueries), answersOnA);

    Method stored;
    QVERIFY(m_services->databaseMethod()->methodFromDb("L123", "P9", stored));
    // The stored method matches the edited one field by field.
    QCOMPARE(fieldsOf(stored), fields);
}

void TestScpiMethodLink::loadRefusals()
{
    // The stored entry's expiry is already past, so its load succeeds with a warning.
    QVERIFY(storeDirectly("OLD", "2001-02-03"));
    QSignalSpy notices(m_services.get(), &ServiceCollectionBase::showSystemNotification);
    KT7Test::FramedClient client(m_port);
    QVERIFY(client.waitForConnected());

    // Notification arguments read below: 0 the type, 2 the module id, 3 the number, 4 the text.
    QCOMPARE(exchange(client, {"METH:LOAD 'x:OLD:P9'", "METH:INFO?"}), (QStringList{"Ok:", "Ok:Old;OLD;P9"}));
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices.last().at(0).value<Global::NotificationType>(), Global::ATTENTION);
    QCOMPARE(notices.last().at(3).toInt(), 7);
    QCOMPARE(notices.last().at(4).toString(), QString("Expiry date 2001-02-03 is out of date."));

    // A lot not in the database is refused, empties the method, and passes on the database's
    // module id, number and text.
    QCOMPARE(exchange(client, {"METH:LOAD 'x:NONE:P9'", "METH:INFO?"}), (QStringList{"Err:", "Ok:;;"}));
    QCOMPARE(notices.size(), 2);
    const KT7ErrorInfo databaseError = *m_services->databaseMethod()->lastError();
    QCOMPARE(notices.last().at(0).value<Global::NotificationType>(), Global::ERRORTYPE);
    QCOMPARE(notices.last().at(2).toString(), databaseError.moduleId());
    QCOMPARE(notices.last().at(3).toInt(), databaseError.number());
    QCOMPARE(m_scpi->lastError().text(), databaseError.text());

    // Two fields are refused by the command itself, with number 6 and the dispatcher's module id.
    QCOMPARE(exchange(client, {"METH:LOAD 'L123:P9'"}), QStringList{"Err:"});
    QCOMPARE(notices.size(), 3);
    QCOMPARE(notices.last().at(0).value<Global::NotificationType>(), Global::ERRORTYPE);
    QCOMPARE(notices.last().at(2).toString(), QString("XERA10-SF-0041"));
    QCOMPARE(notices.last().at(3).toInt(), 6);
    QCOMPARE(notices.last().at(4).toString(), QString("Execution of loadMethodFromDb in L123:P9 failed"));
}

void TestScpiMethodLink::saveFollowsTheReplaceSetting()
{
    KT7Test::FramedClient client(m_port);
    QVERIFY(client.waitForConnected());
    build(client);
    // The first save creates the entry; the spy starts after it, so only the refused save's notice
    // counts.
    QCOMPARE(exchange(client, {"METH:SAVE ''"}), QStringList{"Ok:"});
    QSignalSpy notices(m_services.get(), &ServiceCollectionBase::showSystemNotification);
    // Saving the same lot and product again is refused while the replace setting is off, and the
    // database's module id and number become the dispatcher's error.
    QCOMPARE(exchange(client, {"METH:PARAMLI2:PARAM 'Renamed;1'", "METH:SAVE ''"}), (QStringList{"Ok:", "Err:"}));
    const KT7ErrorInfo databaseError = *m_services->databaseMethod()->lastError();
    QCOMPARE(m_scpi->lastError().moduleId(), databaseError.moduleId());
    QCOMPARE(m_scpi->lastError().number(), databaseError.number());
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices.last().at(0).value<Global::NotificationType>(), Global::ERRORTYPE);

    // With replacing allowed, the same save overwrites the entry.
    m_services->settings()->settingsSystem()->setReplaceMethod(true);
    QCOMPARE(exchange(client, {"METH:SAVE ''"}), QStringList{"Ok:"});
    Method stored;
    QVERIFY(m_services->databaseMethod()->methodFromDb("L123", "P9", stored));
    QCOMPARE(stored.parameterList().value(1).name(), QString("Renamed"));
}

void TestScpiMethodLink::deletion()
{
    QVERIFY(storeDirectly("L1", QString()));
    KT7Test::FramedClient client(m_port);
    QVERIFY(client.waitForConnected());
    const KT7ErrorInfo before = m_scpi->lastError();
    // Two fields are refused without deleting and without changing the recorded error text.
    QCOMPARE(exchange(client, {"METH:DEL 'x:L1'"}), QStringList{"Err:"});
    QCOMPARE(m_scpi->lastError().text(), before.text());
    Method stored;
    QVERIFY(m_services->databaseMethod()->methodFromDb("L1", "P9", stored));

    QCOMPARE(exchange(client, {"METH:DEL 'x:L1:P9'"}), QStringList{"Ok:"});
    QVERIFY(!m_services->databaseMethod()->methodFromDb("L1", "P9", stored));
}

void TestScpiMethodLink::dataModelAppliesCardRows()
{
    DataModel model;
    // The model's command requests go to EditingContext, which runs them on a copy of the model's
    // method.
    connect(&model, &DataCollectionBase::doScpiCommand, m_context.get(), &ContextBase::handleScpiCommandMethod);

    Method card;
    card.methodInfo().setMethodName("CRP");
    card.methodInfo().setSampleCount(1);
    MethodSampleList sample;
    sample.setSampleNo(1);
    sample.setSampleName("Serum");
    sample.setIpmText("IPM-1");
    card.sampleList() << sample;
    const auto addRow = [&card](int number, const QString& reference, const QString& name, const QString& value) {
        AdditionalDataItem row;
        row.number = number;
        row.type = "METHOD";
        row.reference = reference;
        row.name = name;
        row.value = value;
        card.additionalData().additionalData().setAdditionalDataRow(row);
    };
    // Each row carries a reference, a command name and a quoted value whose ';' is escaped.
    addRow(1, "Blood", "SAmpleLIst1", "'Blood\\u003b1\\u003b4\\u003b1\\u003b30'");
    addRow(2, "Blood", "PARAMeterLIst1:PARAM", "'Total\\u003b1'");
    addRow(3, "Broken", "PARAMeterLIst1:PARAM", "'Other\\u003b1'");
    // No Broken row creates parameters 2 to 4, so setting parameter 5's peak fails.
    addRow(4, "Broken", "PARAMeterLIst5:PEAK", "'1'");
    model.setCurrentMethod(QVariant::fromValue(card));

    // Applying the Blood rows replaces sample 1, keeping its ipm text, and names parameter 1.
    QVERIFY(model.setCurrentAddParamReference("Blood"));
    const Method& edited = *model.currentMethod();
    QCOMPARE(edited.sampleList().size(), 1);
    QCOMPARE(edited.sampleList().at(0).sampleName(), QString("Blood"));
    QCOMPARE(edited.sampleList().at(0).incuTime(), 30);
    QCOMPARE(edited.sampleList().at(0).ipmText(), QString("IPM-1"));
    QCOMPARE(edited.parameterList().value(0).name(), QString("Total"));

    const QStringList before = fieldsOf(*model.currentMethod());
    // The Broken set fails and the method's fields are all as before, though row 3 alone sets an
    // existing parameter; ScpiCom's own method under edit is never touched.
    QVERIFY(!model.setCurrentAddParamReference("Broken"));
    QCOMPARE(fieldsOf(*model.currentMethod()), before);
    QVERIFY(m_scpi->methodUnderEdit().parameterList().isEmpty());
}

// One method under edit for every connection: while one studio builds it,
// another may read it but not change, load or save it; the builder's save or
// its going frees it.
void TestScpiMethodLink::oneConnectionEditsTheMethodAtATime()
{
    KT7Test::FramedClient a(m_port);
    KT7Test::FramedClient b(m_port);
    QVERIFY(a.waitForConnected());
    QVERIFY(b.waitForConnected());
    QCOMPARE(exchange(a, {"METH:INFO 'A;L1;P1'", "METH:SCLI:COUN 1"}), (QStringList{"Ok:", "Ok:"}));
    // Every kind of change b tries, info, count, load and save, is refused while a edits.
    const QStringList refused =
        exchange(b, {"METH:INFO 'B;L2;P2'", "METH:SCLI:COUN 3", "METH:LOAD 'x:L123:P9'", "METH:SAVE ''"});
    QCOMPARE(refused.size(), 4);
    for (const QString& answer : refused)
        QVERIFY2(answer.startsWith(kEditedElsewhere), qPrintable(answer));
    // Reading is still allowed and shows a's method.
    QCOMPARE(exchange(b, {"METH:INFO?"}), QStringList{"Ok:A;L1;P1"});
    QCOMPARE(m_scpi->methodUnderEdit().methodInfo().methodName(), QStringLiteral("A"));

    // a's save frees the right, and the next change, b's, takes it.
    QCOMPARE(exchange(a, {"METH:SAVE ''"}), QStringList{"Ok:"});
    QCOMPARE(exchange(b, {"METH:INFO 'B;L2;P2'"}), QStringList{"Ok:"});
    QVERIFY(exchange(a, {"METH:INFO 'A;L3;P3'"}).value(0).startsWith(kEditedElsewhere));

    b.disconnectFromServer();
    // The server may take up to 60 s to count the close; then a may edit again.
    QVERIFY(KT7Test::waitUntil([&] { return m_link->server.clientCount() == 1; }, 60000));
    QCOMPARE(exchange(a, {"METH:INFO 'A;L3;P3'", "METH:INFO?"}), (QStringList{"Ok:", "Ok:A;L3;P3"}));
}

// A connection that makes no change for the stated time loses the right to
// edit to the next one that changes the method; the refusal says why and
// for how long.
void TestScpiMethodLink::editRightEndsAfterAnIdleTime()
{
    // The injected clock returns now in milliseconds, so the test moves time by hand.
    std::atomic<qint64> now {1000};
    ScpiMethodEditor::setClock([&now] { return now.load(); });
    const qint64 idleMs = ScpiMethodEditor::EditRightIdleMs;
    KT7Test::FramedClient a(m_port);
    KT7Test::FramedClient b(m_port);
    QVERIFY(a.waitForConnected());
    QVERIFY(b.waitForConnected());
    QCOMPARE(exchange(a, {"METH:INFO 'A;L1;P1'", "METH:SCLI:COUN 2"}), (QStringList{"Ok:", "Ok:"}));

    // idleMs - 1000 after a's last change, b is refused with the idle time in seconds and "(1 s
    // left)".
    now += idleMs - 1000;
    QString answer = exchange(b, {"METH:SCLI:COUN 3"}).value(0);
    QVERIFY2(answer.startsWith(kEditedElsewhere) && answer.contains(QStringLiteral("%1 s").arg(idleMs / 1000))
                 && answer.endsWith(QStringLiteral("(1 s left)")),
             qPrintable(answer));
    // A change starts the time again.
    QCOMPARE(exchange(a, {"METH:SALI:COUN 1"}), QStringList{"Ok:"});
    // a's change restarted the time, so one millisecond short of idleMs b is still refused.
    now += idleMs - 1;
    QVERIFY(exchange(b, {"METH:SCLI:COUN 3"}).value(0).startsWith(kEditedElsewhere));

    // Exactly idleMs after a's last change, b's change succeeds and starts from an empty method:
    // empty info, sample count -1 though a had set 1, and the scan count b just sent.
    now += 1;
    QCOMPARE(exchange(b, {"METH:SCLI:COUN 3", "METH:INFO?"}), (QStringList{"Ok:", "Ok:;;"}));
    QCOMPARE(m_scpi->methodUnderEdit().methodInfo().scanCount(), 3);
    QCOMPARE(m_scpi->methodUnderEdit().methodInfo().sampleCount(), -1);
    QVERIFY(exchange(a, {"METH:INFO 'A;L3;P3'"}).value(0).startsWith(kEditedElsewhere));
}

// A method under edit that its connection leaves unsaved is dropped with
// the connection, and the memory it took with it.
void TestScpiMethodLink::unsavedMethodGoesWithItsConnection()
{
    KT7Test::FramedClient a(m_port);
    QVERIFY(a.waitForConnected());
    // One info line plus a parameter and a bin list for each of 100 positions: 201 lines.
    QStringList lines{"METH:INFO 'Big;L1;P1'"};
    for (int position = 1; position <= 100; ++position)
        lines << QStringLiteral("METH:PARAMLI%1:PARAM 'T%1;1'").arg(position)
              << QStringLiteral("METH:PARAMLI%1:BINLI 'neg;1.5;pos'").arg(position);
    QCOMPARE(exchange(a, lines).count("Ok:"), lines.size());
    QCOMPARE(m_scpi->methodUnderEdit().parameterList().size(), 100);

    a.disconnectFromServer();
    QVERIFY(KT7Test::waitUntil([&] { return m_link->server.clientCount() == 0; }));
    // The client count reaching 0 does not mean the method is already emptied, so both are
    // awaited.
    QVERIFY(KT7Test::waitUntil([&] { return m_scpi->methodUnderEdit().parameterList().isEmpty(); }));
    QVERIFY(m_scpi->methodUnderEdit().methodInfo().methodName().isEmpty());

    KT7Test::FramedClient b(m_port);
    QVERIFY(b.waitForConnected());
    // A new connection finds an empty method and may change it at once.
    QCOMPARE(exchange(b, {"METH:PARAMLI:COUN?", "METH:SCLI:COUN 1"}), (QStringList{"Ok:0", "Ok:"}));
}

void TestScpiMethodLink::studioKeepsItsPlaceAtTheCap_data()
{
    // The studio pauses 0.5, 2 and 10 s between its requests (shortened as
    // the quiet time).
    QTest::addColumn<QString>("crowd");
    QTest::addColumn<int>("pauseMs");
    for (const char* crowd : {"pinging keepers", "silent keepers", "stalled half frames", "slow half frames"}) {
        // 4 crowds times 3 pauses make 12 rows; 0.5, 2 and 10 s divided by 60 give about 8, 33 and
        // 167 ms.
        for (int pauseMs : {8, 33, 167})
            QTest::newRow(qPrintable(QStringLiteral("%1, pauses of %2 ms").arg(QLatin1String(crowd)).arg(pauseMs)))
                << QString::fromLatin1(crowd) << pauseMs;
    }
}

// Another PC's peers at the connection cap, in every way a peer keeps its
// place, cost a working studio neither its connection nor the method it
// edits nor its right to edit it.
void TestScpiMethodLink::studioKeepsItsPlaceAtTheCap()
{
    QFETCH(QString, crowd);
    QFETCH(int, pauseMs);
    // Other limits, maxClients among them, keep their defaults.
    KT7Connectivity::ConnectionLimits limits;
    limits.quietMs = kQuietMs;
    limits.stalledFrameTimeoutMs = kQuietMs;
    m_link->server.setConnectionLimits(limits);
    m_link->eachAddressAPeer();
    // Counts "remote control starts" critical messages; minus the maxClients that first filled the
    // link, that gives how many newcomers got in since.
    KT7Test::LogCapture log;
    KT7Test::FramedClient studio(m_port);
    QVERIFY(studio.waitForConnected());
    QCOMPARE(exchange(studio, {"METH:INFO 'Studio;L1;P1'"}), QStringList{"Ok:"});

    Crowd others(m_port, crowd);
    others.start();
    QVERIFY(KT7Test::waitUntil([&] { return m_link->server.clientCount() == limits.maxClients; }));
    // The crowd goes on until half the places have changed hands, which
    // takes its first connections' quiet time and more.
    const auto newcomers = [&log, &limits] {
        return log.count(QtCriticalMsg, QStringLiteral("remote control starts")) - limits.maxClients;
    };
    // Each round the studio pauses, then reads its info; a lost connection or method fails the
    // compare at once.
    while (newcomers() < limits.maxClients / 2) {
        studio.idle(pauseMs);
        QCOMPARE(exchange(studio, {"METH:INFO?"}), QStringList{"Ok:Studio;L1;P1"});
    }
    // After the crowd, a change is still accepted, so the edit right was kept too.
    QCOMPARE(exchange(studio, {"METH:SCLI:COUN 1", "METH:INFO?"}), (QStringList{"Ok:", "Ok:Studio;L1;P1"}));
    QVERIFY(!studio.closed());
    QCOMPARE(m_scpi->methodUnderEdit().methodInfo().scanCount(), 1);
}

// At the cap the connection that edits the method is not the one to give
// way, though it made no request longest; once it saved, it may be.
void TestScpiMethodLink::editingConnectionKeepsItsPlace()
{
    KT7Connectivity::ConnectionLimits limits;
    // Two places: the editing connection and the reading one fill the link.
    limits.maxClients = 2;
    limits.quietMs = kQuietMs;
    m_link->server.setConnectionLimits(limits);
    KT7Test::FramedClient editing(m_port);
    QVERIFY(editing.waitForConnected());
    QCOMPARE(exchange(editing, {"METH:INFO 'A;L1;P1'"}), QStringList{"Ok:"});
    KT7Test::FramedClient reading(m_port);
    QVERIFY(reading.waitForConnected());
    QCOMPARE(exchange(reading, {"METH:INFO?"}), QStringList{"Ok:A;L1;P1"});
    QElapsedTimer quiet;
    quiet.start();
    // Both stay quiet past kQuietMs, the editing connection longer since its last request came
    // first.
    QVERIFY(KT7Test::waitUntil([&] { return quiet.elapsed() > kQuietMs; }));

    KT7Test::FramedClient newcomer(m_port);
    // At the cap the newcomer costs the reading connection its place, not the editing one.
    QVERIFY(reading.waitForClose());
    QCOMPARE(exchange(newcomer, {"METH:INFO?"}), QStringList{"Ok:A;L1;P1"});
    QVERIFY(!editing.closed());
    // The editing connection still holds the right to change the method.
    QCOMPARE(exchange(editing, {"METH:SCLI:COUN 1"}), QStringList{"Ok:"});
}

QTEST_GUILESS_MAIN(TestScpiMethodLink)
#include "tst_scpimethodlink.moc"
