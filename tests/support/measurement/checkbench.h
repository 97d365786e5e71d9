#ifndef KT7TEST_CHECKBENCH_H
#define KT7TEST_CHECKBENCH_H

#include <vector>

#include "common/global.h"
#include "simulation/instrumentoptics.h"
#include "tests/support/faketools.h"
#include "tests/support/simcamera/instrumentbench.h"

namespace KT7Test {

// The simulated instrument for the initialization check, with the SD
// card's tools faked: the card listed and mounted, or not listed at all.
class CheckBench
{
public:
    explicit CheckBench(const Simulation::InstrumentOptics& optics = Simulation::InstrumentOptics());

    bool isValid() const { return instrument.isValid() && tools.isValid(); }

    void setCardPresent(bool present);
    bool sdCardChecked() const;

    // The colour's references set to what a capture at the gray-value
    // target shows plus the offsets (5 %, 50 %, 90 %), and the check on.
    bool setReferences(Global::Color color, double offset5, double offset50, double offset90);
    // The colours the linearity check measures.
    bool setColors(const std::vector<Global::Color>& colors);

    // The optics with one colour's efficiency set in one lighting group
    // (1-based), or in every group for group 0.
    static Simulation::InstrumentOptics efficiency(int group, Global::Color color, double value);

    InstrumentBench instrument;
    FakeTools tools;
};

} // namespace KT7Test

#endif // KT7TEST_CHECKBENCH_H
