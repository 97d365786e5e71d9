#include "tests/support/mutationseed.h"

#include <QByteArray>
#include <QRandomGenerator>

namespace KT7Test {

quint32 mutationSeed(quint32 fixedSeed)
{
    static const QByteArray asked = qgetenv("KT7_MUTATION_SEED");
    static const quint32 fresh = QRandomGenerator::system()->generate();
    if (asked.isEmpty())
        return fixedSeed;
    return asked == "random" ? fresh : asked.toUInt();
}

int mutationRounds(int defaultRounds)
{
    return qEnvironmentVariableIsSet("KT7_MUTATION_ROUNDS") ? qEnvironmentVariableIntValue("KT7_MUTATION_ROUNDS")
                                                            : defaultRounds;
}

} // namespace KT7Test
