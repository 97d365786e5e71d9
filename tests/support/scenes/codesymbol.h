#ifndef KT7TEST_CODESYMBOL_H
#define KT7TEST_CODESYMBOL_H

// The code drawing lives with the simulated instrument; tests keep its names.
#include "simulation/codesymbol.h"

namespace KT7Test {

using Simulation::CodeFormat;
using Simulation::CodeSymbol;

} // namespace KT7Test

#endif // KT7TEST_CODESYMBOL_H
