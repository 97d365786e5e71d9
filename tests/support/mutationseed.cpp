#include "tests/support/mutationseed.h"

#include <QByteArray>
#include <QRandomGenerator>

namespace KT7Test {

quint32 mutationSeed()
{
    static const quint32 seed = qEnvironmentVariableIsSet("KT7_MUTATION_SEED")
                                    ? qgetenv("KT7_MUTATION_SEED").toUInt()
                                    : QRandomGenerator::system()->generate();
    return seed;
}

int mutationRounds(int defaultRounds)
{
    return qEnvironmentVariableIsSet("KT7_MUTATION_ROUNDS") ? qEnvironmentVariableIntValue("KT7_MUTATION_ROUNDS")
                                                            : defaultRounds;
}

} // namespace KT7Test
