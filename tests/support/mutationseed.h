#ifndef KT7TEST_MUTATIONSEED_H
#define KT7TEST_MUTATIONSEED_H

#include <QString>
#include <QtGlobal>

namespace KT7Test {

// The seed of a seeded mutation test: the test's fixed seed, so that a run's
// outcome depends on the code alone; KT7_MUTATION_SEED when set (to replay a
// run), or with "random" (in any case) a fresh one, the same for the whole
// run of the program (to hunt).
quint32 mutationSeed(quint32 fixedSeed);

// How many rounds (scripts, requests, ...) a mutation test runs:
// KT7_MUTATION_ROUNDS when set (more for a longer hunt), else its default.
// leastRounds: the fewest the test's checks over all rounds hold for.
int mutationRounds(int defaultRounds, int leastRounds = 1);

// Why KT7_MUTATION_SEED or KT7_MUTATION_ROUNDS cannot be used (a seed that
// is neither a number nor "random", a round count that is no positive
// number or below leastRounds), naming the variable and its value; empty
// when both can be (an empty value stands for the default). A mutation
// program checks this first and fails before any round; the two functions
// above end the program with this text on such a value.
QString mutationSettingsProblem(int leastRounds = 1);

} // namespace KT7Test

#endif // KT7TEST_MUTATIONSEED_H
