#ifndef SIMULATION_SCENEDESCRIPTION_H
#define SIMULATION_SCENEDESCRIPTION_H

#include <QString>

#include "simulation/cassettescene.h"

class QSettings;

namespace Simulation {

// A cassette or a method card in the desktop instrument's drawer, described
// in an INI file of the run data: the instrument's cassette scene with the
// window, membrane, lanes and codes the file names, or the instrument's card
// scene with the card and codes it names. Without the file the drawer stays
// empty.
//
//   [Cassette]  window=x y w h  membrane=x y w h  membraneGray=n
//   [Lanes]     1\rect=x y w h  1\lines=centre depth, centre depth ...
//   [Card]      rect=x y w h  gray=n        (instead of [Cassette]; codes in the frame)
//   [Codes]     1\text=...  1\centre=x y  1\moduleSize=n (optional)
class SceneDescription
{
public:
    // "/opt/Device/simulation/cassette.ini" under KT7_SYSROOT.
    static QString path();

    // False, leaving scene alone, when the file is missing or a value does not read.
    static bool read(const QString& path, CassetteScene& scene);
    // The parts of a cassette scene that read() takes; false for a scene
    // with neither a cassette nor one upright card.
    static bool write(const QString& path, const CassetteScene& scene);

    // The scene the desktop instrument draws: the described cassette or card, else the empty drawer.
    static CassetteScene current();

private:
    static bool readCassette(QSettings& file, CassetteScene& scene);
    static void writeCassette(QSettings& file, const CassetteScene& scene);
    static bool readCard(QSettings& file, CassetteScene& scene);
    static bool readCodes(QSettings& file, CassetteScene& scene);
};

} // namespace Simulation

#endif // SIMULATION_SCENEDESCRIPTION_H
