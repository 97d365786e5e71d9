/*
 * Feeds thousands of mutated protocol texts and card code sets into ProtocolHandling and requires
 * that each one is either read or refused with an error number from 2 to 22. initTestCase silences
 * logging and builds a corpus of valid texts with the code text generator. Mutator is seeded with
 * a fixed value, so every run produces the same texts, and applies one to three random edits per
 * text. checkOutcome runs after every analyse call and reads lastError only when the call returned
 * false.
 */
#include <cstdio>

#include <QRandomGenerator>
#include <QtTest>

#include "common/kt7errorinfo.h"
#include "datahandling/model/method.h"
#include "datahandling/protocol/protocolhandling.h"
#include "tests/support/codetext/codetextgenerator.h"

using Gen = KT7Test::CodeTextGenerator;

namespace {

// Message handler that drops all output, so thousands of refusals do not flood the test log.
void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

// Changes a valid text the way a misprinted or hand-made code would.
class Mutator
{
public:
    explicit Mutator(quint32 seed)
        : m_random(seed)
    {
    }

    // Returns a value in [0, limit), or 0 for a limit of zero or below, so an edit on a
    // one-character text still gets a valid position.
    int bounded(int limit) { return limit > 0 ? int(m_random.bounded(limit)) : 0; }

    // Applies one to three edits in a row and stops early once the text is empty.
    QString mutate(QString text)
    {
        const int steps = 1 + bounded(3);
        for (int i = 0; i < steps && !text.isEmpty(); ++i) {
            switch (bounded(6)) {
            case 0: flip(text); break;
            case 1: text.truncate(bounded(text.size())); break;
            case 2: repeat(text); break;
            case 3: extremeField(text); break;
            case 4: text.remove(bounded(text.size()), 1 + bounded(8)); break;
            default: insertSeparators(text); break;
            }
        }
        return text;
    }

private:
    // Replaces one character with either a character from special or a code unit from 1 to 0xD7FF,
    // which stays below the surrogate range.
    void flip(QString& text)
    {
        static const QString special = QStringLiteral(":;\\u_0129aF-\n\x01\u2016");
        const int at = bounded(text.size());
        text[at] = bounded(2) ? special.at(bounded(special.size()))
                              : QChar(static_cast<ushort>(1 + bounded(0xD7FF)));
    }

    void repeat(QString& text)
    {
        const int at = bounded(text.size());
        const QString part = text.mid(at, 1 + bounded(40));
        text.insert(at, part.repeated(1 + bounded(4)));
    }

    // A field becomes a count or length at one of its extremes.
    void extremeField(QString& text)
    {
        // Only fields before the last ':'-separated part are replaced, because the index is drawn
        // below fields.size() - 1. A text without ':' is left unchanged.
        static const char* const extremes[] = {"2147483647", "-2147483648", "99999999999999999999",
                                               "0",          "-1",          "FFFFFFFF",
                                               "",           "1e308",       "nan"};
        QStringList fields = text.split(QLatin1Char(':'));
        if (fields.size() < 2)
            return;
        fields[bounded(fields.size() - 1)] = QLatin1String(extremes[bounded(9)]);
        text = fields.join(QLatin1Char(':'));
    }

    void insertSeparators(QString& text)
    {
        // The position may equal the size, so separators can also land at the very end.
        text.insert(bounded(text.size() + 1), QString(QLatin1Char(bounded(2) ? ':' : ';')).repeated(1 + bounded(5)));
    }

    QRandomGenerator m_random;
};

} // namespace

class TestProtocolFuzz : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void mutatedTextsAreReadOrRefusedWithAMessage();
    void mutatedCardsAreReadOrRefusedWithAMessage();

private:
    void checkOutcome(bool read, const ProtocolHandling& handling, const QString& text);
    QStringList m_corpus;
};

void TestProtocolFuzz::initTestCase()
{
    qInstallMessageHandler(quiet);
    const QString ipm = Gen::ipm(QStringLiteral("{\"cmd\":\"capture\",\"n\":1}"));
    const QString card = Gen::method() + "\n" + ipm + "\n" + Gen::additionalData();
    // Entry 6 must stay the uncompressed card, because mutatedCardsAreReadOrRefusedWithAMessage
    // takes it by that index.
    m_corpus = QStringList{Gen::cassette("CRP-1", "L0815"),
                QStringLiteral("PRODUCT_LOT42"),
                Gen::method(),
                Gen::method() + "\n" + Gen::additionalData(),
                Gen::additionalData(),
                ipm,
                card,
                Gen::compress(card),
                Gen::compress(Gen::cassette("P", "L"))};
}

void TestProtocolFuzz::checkOutcome(bool read, const ProtocolHandling& handling, const QString& text)
{
    if (read)
        return;
    // A refusal must carry an error number from 2 to 22. Anything else fails with the number and
    // the first 200 characters of the text.
    const int number = handling.lastError()->number();
    if (number < 2 || number > 22)
        QFAIL(qPrintable(QStringLiteral("refused with message %1: %2").arg(number).arg(text.left(200))));
}

void TestProtocolFuzz::mutatedTextsAreReadOrRefusedWithAMessage()
{
    ProtocolHandling handling;
    handling.init(QString());
    Mutator mutator(20261212);
    int read = 0;
    const int rounds = 6000;
    for (int i = 0; i < rounds; ++i) {
        const QString text = mutator.mutate(m_corpus.at(i % m_corpus.size()));
        // The compressed flag is drawn independently of whether the text really is compressed, so
        // both reading paths see both kinds of text.
        const bool compressed = mutator.bounded(2) == 1;
        const bool ok = handling.analyse(text, compressed);
        read += ok;
        checkOutcome(ok, handling, text);
        // What a true result hands out must be there.
        if (ok && text.startsWith(QLatin1String("12:")) && handling.method())
            QVERIFY(!handling.method()->protocolInfoList().isEmpty());
    }
    // Some mutations leave a text readable (a cut behind its checksum, a
    // product_lot text); the rest must all be refused with a message.
    QVERIFY(read > 0 && read < rounds);
    std::printf("%d of %d mutated texts were still read\n", read, rounds);
}

void TestProtocolFuzz::mutatedCardsAreReadOrRefusedWithAMessage()
{
    ProtocolHandling handling;
    handling.init(QString());
    Mutator mutator(4711);
    const QString card = m_corpus.at(6);
    const QString compressed = Gen::compress(card);
    for (int i = 0; i < 1500; ++i) {
        std::vector<QString> codes;
        // The rounds cycle through three code sets: the clean compressed card split into four
        // codes, the compressed card mutated before splitting, and the plain card with one code
        // per line. One code is then mutated in every case.
        switch (i % 3) {
        case 0:
            codes = Gen::split(compressed, 4);
            break;
        case 1:
            codes = Gen::split(mutator.mutate(compressed), 4);
            break;
        default:
            for (const QString& line : card.split('\n'))
                codes.push_back(line);
            break;
        }
        QString& victim = codes[std::size_t(mutator.bounded(int(codes.size())))];
        victim = mutator.mutate(victim);
        const bool ok = handling.analyseCombined(codes);
        checkOutcome(ok, handling, codes.front());
        if (ok)
            QVERIFY(handling.method());
    }
}

QTEST_GUILESS_MAIN(TestProtocolFuzz)
#include "tst_protocolfuzz.moc"
