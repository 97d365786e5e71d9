#ifndef KT7TEST_MEASUREMENTRUNDATA_H
#define KT7TEST_MEASUREMENTRUNDATA_H

#include <QString>

namespace KT7Test {

// What a desktop run needs to measure (scripts/prepare-run-data): the
// reference measurement's cassette in the simulated drawer, its method in the
// method database, its IPM in the method folder and the run counter, all
// under KT7_SYSROOT as the settings file "filepath.ini" in that folder names
// them; user access control on unless the GUI settings say otherwise already.
class MeasurementRunData
{
public:
    // The incubation of the written method: long enough to watch it count down.
    static constexpr int IncubationSeconds = 10;

    // False with the reason in problem when a part could not be written.
    static bool write(QString* problem);
};

} // namespace KT7Test

#endif // KT7TEST_MEASUREMENTRUNDATA_H
