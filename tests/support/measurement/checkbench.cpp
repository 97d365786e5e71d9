/*
 * Wraps an InstrumentBench built from the standard instrument scene with FakeTools answering for
 * blkid and mount, and offers setters for the card, the gray-value references and the checked
 * colours.
 */
#include "tests/support/measurement/checkbench.h"

#include "common/kt7settings.h"
#include "common/settings_calibration.h"
#include "common/settingsdevice.h"
#include "common/settingsfilepath.h"
#include "simulation/cassettescene.h"

namespace KT7Test {

CheckBench::CheckBench(const Simulation::InstrumentOptics& optics)
    : instrument(Simulation::CassetteScene::instrument(), optics)
    , tools(QStringList{QStringLiteral("blkid"), QStringLiteral("mount")})
{
    setCardPresent(true);
}

void CheckBench::setCardPresent(bool present)
{
    const SettingsFilePath* paths = instrument.settings().settingsFilePath();
    const QByteArray device = paths->sdCardLocation().toUtf8();
    // blkid prints the device only when the card is present; mount lists it as mounted either way.
    tools.setOutput(QStringLiteral("blkid"), present ? device + ": UUID=\"b2\" TYPE=\"ext4\"\n" : QByteArray());
    tools.setOutput(QStringLiteral("mount"), device + " on " + paths->sdCardMountPoint().toUtf8() + " type ext4 (rw)\n");
}

bool CheckBench::sdCardChecked() const
{
    // True once blkid has been called at least once.
    return !tools.calls(QStringLiteral("blkid")).isEmpty();
}

bool CheckBench::setReferences(Global::Color color, double offset5, double offset50, double offset90)
{
    SettingsCalibration& calibration = instrument.calibration();
    // The 75 % patch is exposed to 120 over the dark level of 2; the others scale with their reflectance.
    auto expected = [](double perMille) { return 2.0 + 118.0 * perMille / 750.0; };
    // Each write runs only if the previous one succeeded; the first failure returns false.
    return instrument.settings().settingsDevice()->writeInitCheckOnStartUp(true)
           && calibration.setFivePercentGrayValueReferenceByColor(color, float(expected(50) + offset5))
           && calibration.setFiftyPercentGrayValueReferenceByColor(color, float(expected(500) + offset50))
           && calibration.setNinetyPercentGrayValueReferenceByColor(color, float(expected(900) + offset90));
}

bool CheckBench::setColors(const std::vector<Global::Color>& colors)
{
    if (!instrument.calibration().setColorsForLinearityCheck(colors))
        return false;
    // The calibration is reloaded only when the write succeeded.
    instrument.calibration().reloadSettings();
    return true;
}

Simulation::InstrumentOptics CheckBench::efficiency(int group, Global::Color color, double value)
{
    Simulation::InstrumentOptics optics;
    if (group == 0) {
        // Group 0 sets the colour in every group; otherwise group 2, for example, sets index 1.
        for (auto& each : optics.efficiency)
            each[color] = value;
    } else {
        optics.efficiency[group - 1][color] = value;
    }
    return optics;
}

} // namespace KT7Test
