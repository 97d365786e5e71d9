#ifndef SIMULATION_SCENEDESCRIPTION_H
#define SIMULATION_SCENEDESCRIPTION_H

#include <QString>

#include "simulation/cassettescene.h"

namespace Simulation {

// A cassette in the desktop instrument's drawer, described in an INI file of
// the run data: the instrument's cassette scene with the window, membrane,
// lanes and codes the file names. Without the file the drawer stays empty.
//
//   [Cassette]  window=x y w h  membrane=x y w h  membraneGray=n
//   [Lanes]     1\rect=x y w h  1\lines=centre depth, centre depth ...
//   [Codes]     1\text=...  1\centre=x y
class SceneDescription
{
public:
    // "/opt/Device/simulation/cassette.ini" under KT7_SYSROOT.
    static QString path();

    // False, leaving scene alone, when the file is missing or a value does not read.
    static bool read(const QString& path, CassetteScene& scene);
    // The parts of a cassette scene that read() takes.
    static bool write(const QString& path, const CassetteScene& scene);

    // The scene the desktop instrument draws: the described cassette, else the empty drawer.
    static CassetteScene current();
};

} // namespace Simulation

#endif // SIMULATION_SCENEDESCRIPTION_H
