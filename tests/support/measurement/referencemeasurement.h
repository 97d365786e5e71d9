#ifndef KT7TEST_REFERENCEMEASUREMENT_H
#define KT7TEST_REFERENCEMEASUREMENT_H

#include <QByteArray>
#include <QList>
#include <QString>

#include "datahandling/model/method.h"
#include "simulation/cassettescene.h"

namespace KT7Test {

// What a measurement on the simulated instrument looks at and how it is
// evaluated: the cassette scene (one lane "R1" whose curve dips at axis 500
// for T, 25 % below the membrane, and 750 for C, 50 % below, and a
// DataMatrix with the cassette code), its IPM and the evaluation tests'
// reference method. The tests measure it; the desktop run data carries it.
class ReferenceMeasurement
{
public:
    static const QString SampleName;
    static const QString RoiId;
    static const QString Product;
    static const QString Lot;
    static const QString UserId;

    static Simulation::CassetteScene scene(const QString& lot = Lot);
    // Capture, find cassette, assay area "R1", its curve, orientation check.
    static QByteArray ipm(const QString& id = SampleName);
    // The reference method measuring the scene's lane; its sample takes its
    // IPM from the instrument's files.
    static Method method(int incubationSeconds = 0);
    // With further samples "S2", "S3" ... of these incubation times, each
    // measuring the lane in a scan of its own.
    static Method method(const QList<int>& incubationSeconds);
};

} // namespace KT7Test

#endif // KT7TEST_REFERENCEMEASUREMENT_H
