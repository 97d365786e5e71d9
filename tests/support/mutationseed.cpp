/*
 * Reads the two mutation settings from the environment on every call and turns them into a seed
 * and a round count. readSeed and readRounds parse a value and return false when it cannot be
 * used. seedProblem and roundsProblem turn that false into text naming the variable and its value.
 * The public functions either collect that text or end the program with it.
 */
#include "tests/support/mutationseed.h"

#include <QRandomGenerator>
#include <QStringList>

namespace KT7Test {

namespace {

const char seedVariable[] = "KT7_MUTATION_SEED";
const char roundsVariable[] = "KT7_MUTATION_ROUNDS";

// A replayed seed or a count is written as printed: digits alone, where
// toUInt would also take blanks around them and a sign.
bool isDigits(const QByteArray& value)
{
    for (const char c : value) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

quint32 freshSeed()
{
    // The static is drawn on the first call only, so every "random" read in one run gets the same
    // seed.
    static const quint32 fresh = QRandomGenerator::system()->generate();
    return fresh;
}

bool readSeed(const QByteArray& value, quint32 fixedSeed, quint32 fresh, quint32* seed)
{
    if (value.isEmpty()) {
        *seed = fixedSeed;
        return true;
    }
    if (value.toLower() == "random") {
        *seed = fresh;
        return true;
    }
    bool ok = false;
    const quint32 number = value.toUInt(&ok, 10);
    // toUInt fails above 4294967295, so an overflowing seed is refused even though it is all
    // digits. " 5" and "+5" pass toUInt but fail isDigits.
    if (!ok || !isDigits(value))
        return false;
    *seed = number;
    return true;
}

bool readRounds(const QByteArray& value, int defaultRounds, int* rounds)
{
    if (value.isEmpty()) {
        *rounds = defaultRounds;
        return true;
    }
    bool ok = false;
    const int number = value.toInt(&ok, 10);
    if (!ok || !isDigits(value) || number <= 0)
        return false;
    *rounds = number;
    return true;
}

QString seedProblem()
{
    const QByteArray value = qgetenv(seedVariable);
    quint32 seed = 0;
    if (readSeed(value, 0, 0, &seed))
        return QString();
    return QStringLiteral("%1=%2: the seed is neither a number nor \"random\"")
        .arg(QLatin1String(seedVariable), QString::fromLocal8Bit(value));
}

QString roundsProblem(int leastRounds)
{
    const QByteArray value = qgetenv(roundsVariable);
    int rounds = 0;
    if (!readRounds(value, leastRounds, &rounds))
        return QStringLiteral("%1=%2: the number of rounds is no positive number")
            .arg(QLatin1String(roundsVariable), QString::fromLocal8Bit(value));
    // With leastRounds 3, the value "2" parses but is refused with its own message. An empty value
    // defaults to leastRounds and so passes.
    if (rounds < leastRounds)
        return QStringLiteral("%1=%2: this test needs at least %3 rounds")
            .arg(QLatin1String(roundsVariable), QString::fromLocal8Bit(value))
            .arg(leastRounds);
    return QString();
}

} // namespace

QString mutationSettingsProblem(int leastRounds)
{
    QStringList problems{seedProblem(), roundsProblem(leastRounds)};
    problems.removeAll(QString());
    return problems.join(QStringLiteral("; "));
}

quint32 mutationSeed(quint32 fixedSeed)
{
    quint32 seed = fixedSeed;
    if (!readSeed(qgetenv(seedVariable), fixedSeed, freshSeed(), &seed))
        qFatal("%s", qPrintable(seedProblem()));
    return seed;
}

int mutationRounds(int defaultRounds, int leastRounds)
{
    const QString problem = roundsProblem(leastRounds);
    if (!problem.isEmpty())
        qFatal("%s", qPrintable(problem));
    int rounds = defaultRounds;
    // roundsProblem has already accepted the value, so this read cannot fail and its result goes
    // unchecked.
    readRounds(qgetenv(roundsVariable), defaultRounds, &rounds);
    return rounds;
}

} // namespace KT7Test
