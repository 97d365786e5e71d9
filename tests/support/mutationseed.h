#ifndef KT7TEST_MUTATIONSEED_H
#define KT7TEST_MUTATIONSEED_H

#include <QtGlobal>

namespace KT7Test {

// The seed of a seeded mutation test: the test's fixed seed, so that a run's
// outcome depends on the code alone; KT7_MUTATION_SEED when set (to replay a
// run), or with "random" a fresh one, the same for the whole run of the
// program (to hunt).
quint32 mutationSeed(quint32 fixedSeed);

// How many rounds (scripts, requests, ...) a mutation test runs:
// KT7_MUTATION_ROUNDS when set (more for a longer hunt), else its default.
int mutationRounds(int defaultRounds);

} // namespace KT7Test

#endif // KT7TEST_MUTATIONSEED_H
