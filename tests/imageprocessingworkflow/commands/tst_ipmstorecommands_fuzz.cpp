/*
 * Sends randomly built command documents to a fresh JsonCommandHandler in every round. The
 * documents mix save, list, delete and get requests with broken versions, odd values and mutated
 * IPM texts, and some rounds first plant a mutated file in the method folder. Mutator takes every
 * choice from one seeded QRandomGenerator, so a run repeats from its printed seed. Each reply is
 * checked by wellFormed and counted by reply type and tag. Every 200 rounds, and once at the end,
 * the bench outside the method folder must be unchanged. The run ends by requiring every command
 * to succeed, and both kinds of failure to occur, in more than one round of a hundred.
 */
#include <QtTest>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>

#include "camera/imageprocessingworkflowerrors.h"
#include "common/kt7settings.h"
#include "common/settingsdevice.h"
#include "imageprocessingworkflow/framework/commandtypes.h"
#include "imageprocessingworkflow/framework/jsoncommandhandler.h"
#include "imageprocessingworkflow/framework/pipelinecontext.h"
#include "imageprocessingworkflow/framework/requestlimits.h"
#include "tests/support/inifiletext.h"
#include "tests/support/logcapture.h"
#include "tests/support/mutationseed.h"
#include "tests/support/programlogcapture.h"
#include "tests/support/simcamera/camerabench.h"
#include "tests/support/stepdeadline.h"
#include "tests/support/workflow/commandexchange.h"
#include "tests/support/workflow/envelope.h"
#include "tests/support/workflow/replyrecorder.h"

using KT7Test::studioPipeline;

using namespace KT7ImgProcWorkflow;

namespace {

// A few seconds' worth; KT7_MUTATION_ROUNDS asks for more.
const int kDefaultRounds = 1000;
// The closing check wants every outcome in more than one round of a hundred.
// The rarest, a save that succeeds, comes in about one round of twenty: with
// fewer rounds a fresh seed misses that share by chance (one in twenty at
// 100 rounds), from these on about one in a million.
const int kLeastRounds = 600;
// KT7_MUTATION_SEED replays another run, or with "random" hunts with a fresh one.
const quint32 kFixedSeed = 20261217u;
// Planted files are named with numbers below this, and the folder is trimmed back to this many
// files.
const int kMaximumFiles = 16;
// Far beyond any round's time; a round that hangs fails with its seed and number.
const int kRoundDeadlineSeconds = 300;

// A minimal method of one capture command, enveloped under the given ID.
QByteArray ipmDocument(const QString& id)
{
    return KT7Test::envelope({KT7Test::serializedCommand(CaptureImage, {{"V", "2.0.0"}})}, id);
}

class Mutator
{
public:
    explicit Mutator(quint32 seed)
        : m_random(seed)
    {
    }

    // Returns 0 for a limit of 0 or less instead of calling bounded with it; for an empty byte
    // array, truncation and overwriting then do nothing.
    int bounded(int limit) { return limit > 0 ? static_cast<int>(m_random.bounded(limit)) : 0; }

    // Half the IDs come from the fixed list below. A quarter are one character repeated 150 to 249
    // times, and a quarter are 1 to 6 random characters.
    QString id()
    {
        static const char* const ids[] = {"A", "B", "m\xc3\xa4", "../x", "a/b", "a\\b", "", ".", "..", ".h",
                                          "a\nb", "x.ipm", "C:", "*", "a b", " "};
        switch (bounded(4)) {
        case 0: return QString(150 + bounded(100), QChar(0x61 + bounded(26)));
        case 1: {
            QString text;
            // Counting down from bounded(6) to 0 gives 1 to 6 characters.
            for (int i = bounded(6); i >= 0; --i)
                text += QChar(static_cast<ushort>(1 + bounded(0x3000)));
            return text;
        }
        default: return QString::fromUtf8(ids[bounded(16)]);
        }
    }

    // A value of any JSON kind, used where a field expects something else.
    QJsonValue anyValue()
    {
        switch (bounded(6)) {
        case 0: return QJsonValue(QJsonValue::Null);
        case 1: return QJsonValue(bounded(2) == 1);
        case 2: return QJsonValue(m_random.generateDouble() * 1e6);
        case 3: return QJsonArray{id(), 1};
        case 4: return QJsonObject{{"SJC", QJsonArray()}};
        default: return QJsonValue(id());
        }
    }

    QByteArray mutated(QByteArray bytes)
    {
        // Out of 40 cases: 0–7 overwrite bytes, 8–11 truncate, 12 pads to the size limit, and the
        // other 27 leave the bytes unchanged.
        const int kind = bounded(40);
        if (kind < 8) {
            // Overwrites 1 to 4 random positions with random byte values.
            for (int i = bounded(4); i >= 0 && !bytes.isEmpty(); --i)
                bytes[bounded(bytes.size())] = static_cast<char>(bounded(256));
        } else if (kind < 12) {
            bytes.truncate(bounded(bytes.size()));
        } else if (kind == 12) {
            // Just within or just beyond the size the store reads.
            bytes.append(QByteArray(1024 * 1024 - bytes.size() + bounded(2), ' '));
        }
        return bytes;
    }

    QJsonObject saveRequest()
    {
        QJsonObject request{{"V", "1.0.0"}};
        // One request in ten replaces the version with an arbitrary value.
        if (bounded(10) == 0)
            request.insert("V", anyValue());
        // One in six sets IPM to an arbitrary value, one in six leaves it out, and four in six
        // send a possibly mutated document for a random ID.
        switch (bounded(6)) {
        case 0: request.insert("IPM", anyValue()); break;
        case 1: break;
        default: request.insert("IPM", QString::fromUtf8(mutated(ipmDocument(id())))); break;
        }
        return request;
    }

    QJsonObject lookupRequest()
    {
        QJsonObject request{{"V", "1.0.0"}};
        if (bounded(10) == 0)
            request.insert("V", anyValue());
        // One in eight sends an arbitrary value as IpmIDs instead of a built list.
        if (bounded(8) == 0) {
            request.insert("IpmIDs", anyValue());
            return request;
        }
        QJsonArray ids;
        for (int i = bounded(4); i >= 0; --i)
            ids.append(bounded(5) == 0 ? anyValue() : QJsonValue(id()));
        // One id many times: answered once.
        if (bounded(10) == 0) {
            // The loop above always appends at least one entry, so first() has a value to repeat,
            // 20 to 319 times.
            const QJsonValue repeated = ids.first();
            for (int i = 20 + bounded(300); i > 0; --i)
                ids.append(repeated);
        }
        request.insert("IpmIDs", ids);
        return request;
    }

    QByteArray document()
    {
        QStringList commands;
        // Now and then as many commands as a message may hold, or one more.
        const int count = bounded(60) == 0 ? RequestLimits::MaxCommandsPerMessage + bounded(2) : 1 + bounded(3);
        for (int i = count - 1; i >= 0; --i) {
            // The four commands are equally likely. Only the list request is always well formed.
            switch (bounded(4)) {
            case 0: commands << KT7Test::serializedCommand(SaveImageProcessingMethod, saveRequest()); break;
            case 1: commands << KT7Test::serializedCommand(ListImageProcessingMethods, {{"V", "1.0.0"}}); break;
            case 2: commands << KT7Test::serializedCommand(DeleteImageProcessingMethods, lookupRequest()); break;
            default: commands << KT7Test::serializedCommand(GetIPMs, lookupRequest()); break;
            }
        }
        return KT7Test::envelope(commands);
    }

    // Someone else's file in the method folder: valid, broken or too large.
    void writeFile(const QString& folder)
    {
        // One name in three starts with a dot and is hidden. Numbers 0 to 15 repeat, so a later
        // file can overwrite an earlier one, e.g. ".7.ipm".
        const QString name = QStringLiteral("%1%2.ipm").arg(bounded(3) == 0 ? "." : "").arg(bounded(kMaximumFiles));
        KT7Test::writeTextFile(folder + QLatin1Char('/') + name, mutated(ipmDocument(id())));
    }

private:
    // The single source of every choice; its order of draws defines what a seed replays.
    QRandomGenerator m_random;
};

// The sysroot outside the method folder.
QMap<QString, QByteArray> outside(KT7Test::CameraBench& bench, const QString& methodFolder)
{
    // The tree's keys are compared against this path relative to the bench root.
    const QString prefix = QDir(bench.root().root()).relativeFilePath(methodFolder);
    QMap<QString, QByteArray> tree = bench.root().tree();
    for (auto it = tree.begin(); it != tree.end();)
        it = it.key() == prefix || it.key().startsWith(prefix + QLatin1Char('/')) ? tree.erase(it) : std::next(it);
    return tree;
}

bool wellFormed(const KT7Test::ReplyRecorder& recorder, QString& problem)
{
    // Each document must produce exactly one reply followed by a close, and nothing else.
    if (recorder.events != QStringList({"reply", "close"})) {
        problem = QStringLiteral("events: ") + recorder.events.join(',');
        return false;
    }
    const KT7Test::ReplyRecorder::Reply& reply = recorder.replies.first();
    if (reply.type == 20)
        return reply.payload == QByteArray("\x1f", 1) || (problem = QStringLiteral("type 20 payload"), false);
    const QJsonObject outer = QJsonDocument::fromJson(reply.payload).object();
    const QJsonObject inner = QJsonDocument::fromJson(outer.value("JI").toString().toUtf8()).object();
    const int tag = outer.value("Tag").toInt(-1);
    // Set before the remaining checks, so any later false result reports the start of the payload.
    problem = QString::fromUtf8(reply.payload.left(300));
    if (reply.type == 21)
        return tag == JsonErrorReply && inner.value("ErrorCode").toInt() == IpmNotSaved;
    if (reply.type != 0 || inner.value("V") != QJsonValue(1))
        return false;
    switch (tag) {
    // A type 0 save reply must report success; failed saves have to come as the error reply above.
    case SaveImageProcessingMethod: return inner.value("Success") == QJsonValue(true);
    case ListImageProcessingMethods: return inner.value("IpmIDs").isArray();
    case DeleteImageProcessingMethods:
        return inner.value("ErrorMessages").isArray() && inner.value("Success").isBool();
    case GetIPMs:
        return inner.value("IPMs").isArray() && inner.value("ErrorMessages").isArray()
            && inner.value("Success").isBool();
    default: return false;
    }
}

} // namespace

class TestIpmStoreCommandsFuzz : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void mutatedRequestsAndFiles();
};

void TestIpmStoreCommandsFuzz::initTestCase()
{
    // Fails at once on any problem reported about the round settings for kLeastRounds.
    const QString problem = KT7Test::mutationSettingsProblem(kLeastRounds);
    if (!problem.isEmpty())
        QFAIL(qPrintable(problem));
    const quint32 seed = KT7Test::mutationSeed(kFixedSeed);
    // The seed is printed up front, so a failed run can be replayed.
    qInfo("mutation seed %u (replay with KT7_MUTATION_SEED=%u)", seed, seed);
    KT7Test::StepDeadline::leaveHangsToTheSteps();
}

void TestIpmStoreCommandsFuzz::mutatedRequestsAndFiles()
{
    KT7Test::CameraBench bench;
    QVERIFY(bench.isValid());
    const QString folder = bench.settings().settingsDevice()->folderMethod();
    QVERIFY(QDir().mkpath(folder));
    // Snapshot of everything outside the method folder, which no command may change.
    const QMap<QString, QByteArray> before = outside(bench, folder);
    KT7Test::LogCapture qtLog;
    KT7Test::ProgramLogCapture log;

    // Uses the same seed that initTestCase printed.
    Mutator mutator(KT7Test::mutationSeed(kFixedSeed));
    const int rounds = KT7Test::mutationRounds(kDefaultRounds, kLeastRounds);
    QMap<int, int> outcomes;
    KT7Test::StepDeadline deadline(kRoundDeadlineSeconds);
    for (int round = 0; round < rounds; ++round) {
        // Seed and round number go into every failure and into the deadline, to find and replay
        // the failing round.
        const QString where =
            QStringLiteral("KT7_MUTATION_SEED=%1, round %2").arg(KT7Test::mutationSeed(kFixedSeed)).arg(round);
        deadline.start(where);
        // One round in four plants a file before the document is sent.
        if (mutator.bounded(4) == 0)
            mutator.writeFile(folder);
        const QByteArray document = mutator.document();
        // A new handler per round, all sharing studioPipeline.
        JsonCommandHandler handler(studioPipeline());
        KT7Test::ReplyRecorder recorder(&handler);
        handler.onHandleCommand(document);

        QString problem;
        QVERIFY2(wellFormed(recorder, problem),
                 qPrintable(where + QStringLiteral(": %1 for %2").arg(problem, QString::fromUtf8(document.left(300)))));
        // The key is type * 100 + Tag. Type 0 replies give the plain command tag, and error
        // replies give 2100 + JsonErrorReply. A type 20 payload is not JSON, so its Tag reads 0
        // and the key is 2000.
        ++outcomes[recorder.replies.first().type * 100 + QJsonDocument::fromJson(recorder.replies.first().payload).object().value("Tag").toInt()];

        // Runs in round 0 and every 200th round after it.
        if (round % 200 == 0) {
            QCOMPARE(outside(bench, folder), before);
            log.clear();
            qtLog.clear();
            // Keep the folder small, as a studio would.
            const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
            // entryList sorts by name by default, so every file after the first kMaximumFiles in
            // name order is removed.
            for (int i = kMaximumFiles; i < files.size(); ++i)
                QFile::remove(folder + QLatin1Char('/') + files.at(i));
        }
        deadline.stop();
    }
    QCOMPARE(outside(bench, folder), before);
    // Every command answered successfully and every kind of failure occurred,
    // each in at least one round of a hundred.
    const int often = rounds / 100;
    for (int outcome : {int(SaveImageProcessingMethod), int(ListImageProcessingMethods), int(DeleteImageProcessingMethods), int(GetIPMs),
                        2100 + JsonErrorReply})
        QVERIFY2(outcomes.value(outcome) > often, qPrintable(QStringLiteral("outcome %1: %2").arg(outcome).arg(outcomes.value(outcome))));
    // The type 20 replies, counted under key 2000, must be just as frequent.
    QVERIFY2(outcomes.value(2000) > often, qPrintable(QString::number(outcomes.value(2000))));
}

QTEST_GUILESS_MAIN(TestIpmStoreCommandsFuzz)
#include "tst_ipmstorecommands_fuzz.moc"
