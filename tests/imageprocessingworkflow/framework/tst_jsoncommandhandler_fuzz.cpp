/*
 * Feeds thousands of randomly mutated command envelopes to JsonCommandHandler and checks that
 * every document ends in either a lone close or one reply followed by a close. Mutator starts from
 * a small set of seed documents and applies one of nine damage kinds, drawing every choice from a
 * single seeded QRandomGenerator, so a given seed yields the same sequence of documents. Each
 * round builds a fresh handler and ReplyRecorder over one PipelineContext shared by all rounds.
 * The reply type of each round is tallied, and the test finally requires every outcome, including
 * no reply, to occur more than 50 times.
 */
#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>

#include "imageprocessingworkflow/framework/jsoncommandhandler.h"
#include "imageprocessingworkflow/framework/pipelinecontext.h"
#include "imageprocessingworkflow/framework/requestlimits.h"
#include "tests/support/logcapture.h"
#include "tests/support/programlogcapture.h"
#include "tests/support/workflow/commandregistration.h"
#include "tests/support/workflow/envelope.h"
#include "tests/support/workflow/replyrecorder.h"
#include "tests/support/workflow/scriptedcommand.h"

using namespace KT7ImgProcWorkflow;

namespace {

// Number of mutated documents; it must be large enough for each outcome to pass the final count of
// more than 50.
const int kRounds = 10000;

// Builds one serialized command whose request carries the given name and the action under "Do",
// with "ok" as the default action.
QString step(qint64 tag, const QString& name, const QString& action = QStringLiteral("ok"))
{
    return KT7Test::serializedCommand(tag, QJsonObject{{"V", "1.0.0"}, {"Name", name}, {"Do", action}, {"Code", 5}});
}

// Documents a studio would send, from which the mutations start.
QList<QStringList> seedDocuments()
{
    // The seeds differ in length and in the "Do" action of their steps, so mutations begin from
    // varied command chains.
    return {
        {step(CaptureImage, "capture"), step(FindCassette, "cassette"), step(FindAssayArea, "area")},
        {step(FindCassette, "cassette")},
        {step(FindCassette, "a"), step(FindAssayArea, "b", "fail"), step(CalculatePeakCurve, "c")},
        {step(FindAssayArea, "thrower", "throw-exception")},
        {step(CalculatePeakCurve, "x", "throw-other"), step(FindCassette, "y")},
    };
}

// Every random choice comes from m_random, so the document returned by each next() call depends
// only on the seed and how many calls came before it.
class Mutator
{
public:
    explicit Mutator(quint32 seed)
        : m_random(seed)
    {
    }

    // Picks a seed, then one of nine mutation kinds with equal chance; the default branch is case
    // 8.
    QByteArray next(const QList<QStringList>& seeds)
    {
        const QStringList& commands = seeds.at(bounded(seeds.size()));
        switch (bounded(9)) {
        case 0: return flipBytes(KT7Test::envelope(commands));
        // bounded(size) returns at most size - 1, so the truncated prefix is always at least one
        // byte short of the whole envelope.
        case 1: return KT7Test::envelope(commands).left(bounded(KT7Test::envelope(commands).size()));
        // The second seed is drawn independently and may be the same document as the first.
        case 2: return splice(KT7Test::envelope(commands), KT7Test::envelope(seeds.at(bounded(seeds.size()))));
        case 3: return swapEnvelopeType(commands);
        case 4: return KT7Test::envelope(mutateCommands(commands));
        case 5: return hugeNumbers(commands);
        case 6: return deepNesting(commands);
        case 7: return invalidUtf8(commands);
        default: return unknownTag(commands);
        }
    }

private:
    // Returns a value from 0 to limit - 1, or 0 when limit is zero or negative; for example,
    // bounded(3) yields 0, 1 or 2.
    int bounded(int limit) { return limit > 0 ? static_cast<int>(m_random.bounded(limit)) : 0; }

    // Yields one of seven JSON shapes: null, a bool, a double in [-5e11, 5e11), a string, a small
    // array, a small object or an empty string.
    QJsonValue anyValue()
    {
        switch (bounded(7)) {
        case 0: return QJsonValue(QJsonValue::Null);
        case 1: return QJsonValue(bounded(2) == 1);
        case 2: return QJsonValue(m_random.generateDouble() * 1e12 - 5e11);
        case 3: return QJsonValue(QStringLiteral("text"));
        case 4: return QJsonArray{1, "two"};
        case 5: return QJsonObject{{"k", 1}};
        default: return QJsonValue(QString());
        }
    }

    // Overwrites one to eight randomly chosen bytes with random values; the same position may be
    // hit twice, and empty input is returned unchanged.
    QByteArray flipBytes(QByteArray bytes)
    {
        const int flips = 1 + bounded(8);
        for (int i = 0; i < flips && !bytes.isEmpty(); ++i)
            bytes[bounded(bytes.size())] = static_cast<char>(bounded(256));
        return bytes;
    }

    QByteArray splice(const QByteArray& first, const QByteArray& second)
    {
        // Joins a prefix of one document to a suffix of another; sizes 100 and 80 with draws 40
        // and 70 give 40 + 10 = 50 bytes.
        return first.left(bounded(first.size())) + second.mid(bounded(second.size()));
    }

    QByteArray swapEnvelopeType(const QStringList& commands)
    {
        // Leaves the commands intact and replaces one top-level envelope key with a random value.
        QJsonObject object = KT7Test::envelopeObject(commands, "doc");
        static const char* const keys[] = {"SJC", "ID", "C"};
        object.insert(QLatin1String(keys[bounded(3)]), anyValue());
        return QJsonDocument(object).toJson(QJsonDocument::Compact);
    }

    // Changes one serialized command and signs the result, so that the
    // command itself is what gets judged.
    QStringList mutateCommands(QStringList commands)
    {
        // Relies on commands being non-empty; with an empty list, bounded returns 0 and
        // commands[0] would be out of range.
        const int index = bounded(commands.size());
        QJsonObject item = QJsonDocument::fromJson(commands[index].toUtf8()).object();
        // When JI is not a string, toString() is empty, parsing fails and request starts as an
        // empty object.
        QJsonObject request = QJsonDocument::fromJson(item.value("JI").toString().toUtf8()).object();
        switch (bounded(6)) {
        case 0: item.insert("Tag", anyValue()); break;
        case 1: item.insert("JI", anyValue()); break;
        case 2: request.insert("V", anyValue()); break;
        case 3: request.insert("Do", QStringList{"ok", "fail", "throw-string", "throw-char"}.at(bounded(4))); break;
        // The insert position can equal size, so the duplicate may also be appended at the end.
        case 4: commands.insert(bounded(commands.size() + 1), commands.value(bounded(commands.size()))); break;
        default: {
            // As many commands as a message may hold, or one more.
            const QString copied = commands.value(bounded(commands.size()));
            // Fills the list to MaxCommandsPerMessage or one more; a list already at that length
            // gets nothing added.
            while (commands.size() < KT7ImgProcWorkflow::RequestLimits::MaxCommandsPerMessage + bounded(2))
                commands.append(copied);
            break;
        }
        }
        // The item is written back unsigned when JI is no longer a string, or on a coin flip.
        // Otherwise serializedCommand rebuilds it from the item's Tag and the edited request,
        // which replaces any JI mutation, and toInt() gives 0 for a non-numeric Tag.
        if (!item.value("JI").isString() || bounded(2) == 0)
            commands[index] = QString::fromUtf8(QJsonDocument(item).toJson(QJsonDocument::Compact));
        else
            commands[index] = KT7Test::serializedCommand(item.value("Tag").toInt(), request);
        return commands;
    }

    // Puts one extreme numeric literal either as the envelope's "C" value or as the first
    // command's Tag.
    QByteArray hugeNumbers(const QStringList& commands)
    {
        static const char* const numbers[] = {"1e308", "-1e308", "1e400", "-0", "18446744073709551616",
                                              "4294967296.5", "1e-400", "9223372036854775808"};
        QByteArray document = KT7Test::envelope(commands);
        const QByteArray number(numbers[bounded(8)]);
        if (bounded(2) == 0) {
            const int at = document.indexOf("\"C\":");
            const int end = document.indexOf('}', at);
            // Keeps the text up to and including the 4 characters of "C":, drops everything up to
            // the next '}', and inserts the literal in that gap.
            return document.left(at + 4) + number + document.mid(end);
        }
        QStringList changed = commands;
        // Only a command that matches exactly {"JI":"...","Tag":digits} is rewritten; anything
        // else passes through unchanged.
        changed[0].replace(QRegularExpression("^\\{\"JI\":(\".*\"),\"Tag\":[-0-9]+\\}$"),
                           "{\"JI\":\\1,\"Tag\":" + QString::fromLatin1(number) + "}");
        return KT7Test::envelope(changed);
    }

    QByteArray deepNesting(const QStringList& commands)
    {
        // Depth ranges from 100 to 5099 bracket pairs.
        const int depth = 100 + bounded(5000);
        const QByteArray nested = QByteArray(depth, '[') + QByteArray(depth, ']');
        // On a coin flip the whole document is bare nesting; otherwise the nesting is appended as
        // an extra command string.
        if (bounded(2) == 0)
            return nested;
        QStringList changed = commands;
        changed << QString::fromLatin1(nested);
        return KT7Test::envelope(changed);
    }

    QByteArray invalidUtf8(const QStringList& commands)
    {
        static const char* const sequences[] = {"\xff", "\xc3\x28", "\xed\xa0\x80", "\xf8\x88\x80\x80\x80", "\xc0\xaf"};
        QByteArray document = KT7Test::envelope(commands);
        // The insert position is drawn from 0 to size - 1, so the bytes never land after the final
        // character.
        document.insert(bounded(document.size()), sequences[bounded(5)]);
        return document;
    }

    QByteArray unknownTag(const QStringList& commands)
    {
        QStringList changed = commands;
        const qint64 tags[] = {-1, 12, 13, 14, 18, 19, 36, 99, 2147483648LL, -2147483649LL};
        // Replaces one command with a step whose Tag comes from this list, which includes values
        // just outside the 32-bit signed range.
        changed[bounded(changed.size())] = step(tags[bounded(10)], "unknown");
        return KT7Test::envelope(changed);
    }

    QRandomGenerator m_random;
};

} // namespace

class TestJsonCommandHandlerFuzz : public QObject
{
    Q_OBJECT
private slots:
    void mutatedDocuments();
};

void TestJsonCommandHandlerFuzz::mutatedDocuments()
{
    // Registers the four tags used by the seeds; the registration lives for the whole loop.
    KT7Test::CommandRegistration registration;
    for (CommandTypes tag : {CaptureImage, CalculatePeakCurve, FindCassette, FindAssayArea})
        QVERIFY(registration.addScripted(tag));
    KT7Test::LogCapture qtLog;
    KT7Test::ProgramLogCapture log;

    const QList<QStringList> seeds = seedDocuments();
    // The fixed seed makes a failing round reproducible from its round number.
    Mutator mutator(20261212u);
    KT7ImgProcWorkflow::PipelineContext pipeline;
    QMap<int, int> outcomes;
    for (int round = 0; round < kRounds; ++round) {
        const QByteArray document = mutator.next(seeds);
        // The pipeline is shared and never cleared, so state left by earlier rounds can reach
        // later ones.
        KT7ImgProcWorkflow::JsonCommandHandler handler(pipeline);
        KT7Test::ReplyRecorder recorder(&handler);
        handler.onHandleCommand(document);

        // Failure text holds the round and the first 300 characters of the percent-encoded
        // document.
        const QString context = QStringLiteral("round %1: %2").arg(round).arg(QString::fromLatin1(document.toPercentEncoding().left(300)));
        QVERIFY2(recorder.events == QStringList{"close"} || recorder.events == QStringList({"reply", "close"}),
                 qPrintable(context));
        // -1 marks a round that produced no reply.
        const int type = recorder.replies.isEmpty() ? -1 : recorder.replies.first().type;
        QVERIFY2(type == -1 || type == 0 || type == 20 || type == 21, qPrintable(context));
        if (type == 20)
            QVERIFY2(recorder.replies.first().payload == QByteArray("\x1f", 1), qPrintable(context));
        if (type == 0 || type == 21) {
            const QJsonObject reply = QJsonDocument::fromJson(recorder.replies.first().payload).object();
            QVERIFY2(reply.value("JI").isString(), qPrintable(context));
            const QJsonValue tag = reply.value("Tag");
            // The reply Tag must be numeric, and for type 21 it must equal 14.
            QVERIFY2(tag.isDouble() && (type == 0 || tag.toInt() == 14), qPrintable(context));
        }
        ++outcomes[type];
        // Clearing the captured logs every 500 rounds keeps them from growing over all rounds.
        if (round % 500 == 0) {
            log.clear();
            qtLog.clear();
        }
    }
    // The mutations reach every outcome, not only the envelope check.
    for (int type : {-1, 0, 20, 21})
        QVERIFY2(outcomes.value(type) > 50, qPrintable(QStringLiteral("outcome %1: %2").arg(type).arg(outcomes.value(type))));
}

QTEST_GUILESS_MAIN(TestJsonCommandHandlerFuzz)
#include "tst_jsoncommandhandler_fuzz.moc"
