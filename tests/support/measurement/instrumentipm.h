#ifndef KT7TEST_INSTRUMENTIPM_H
#define KT7TEST_INSTRUMENTIPM_H

#include <utility>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "simulation/cassettescene.h"

namespace KT7Test {

// Image-processing methods (IPM documents) that measure the scenes of the
// simulated instrument, and the scenes a measurement looks at.
class InstrumentIpm
{
public:
    // Frame the find-cassette step cuts off each side by default.
    static constexpr int Csp = 10;

    // The serialized steps, each as the studio writes it.
    static QString captureStep();
    static QString findCassetteStep(int csp = Csp);
    // One assay area per lane of the instrument's cassette, "Lane1" being
    // its first lane, with the areas' ids in the same order.
    static QString assayAreaStep(const QStringList& laneIds, int csp = Csp);
    // Assay areas by id, each a rectangle in cassette coordinates.
    static QString assayAreaStep(const std::vector<std::pair<QString, cv::Rect>>& areas, int csp = Csp);
    // The orientation check with the drawn code as its reference, in the
    // coordinates of the found cassette without a frame around it.
    static QString orientationStep(const Simulation::SceneTruth& truth);
    static QString peakCurveStep(const QStringList& roiIds);

    // The checksummed document of the steps.
    static QByteArray document(const QString& id, const QStringList& steps);
    // Capture, find the cassette and the mean curve of each named lane.
    static QByteArray cassette(const QString& id, const QStringList& laneIds, int csp = Csp);

    // The instrument's drawer (disc, gray-value target and patches) with a
    // white card above them carrying the codes, placed in the frame.
    static Simulation::CassetteScene cardScene(const std::vector<Simulation::SceneCode>& codes);
    // A DataMatrix code of the card at the frame point.
    static Simulation::SceneCode cardCode(const QString& text, double x, double y);
    // A card carrying the codes in a row, their largest symbols printed
    // small as on the instrument's cards; drawerHome draws the disc.
    static Simulation::CassetteScene cardWith(const QStringList& codes, bool drawerHome = true);
    // The card's lines packed and cut into codes, as the printed cards carry them.
    static QStringList packedCard(const QStringList& lines, int pieces = 3);
    // An IPM of the sample measuring lanes of these ids, as one line.
    static QString sampleIpm(const QString& sample, const QStringList& rois);
};

} // namespace KT7Test

#endif // KT7TEST_INSTRUMENTIPM_H
