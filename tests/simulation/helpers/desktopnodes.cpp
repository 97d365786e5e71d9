// The desktop instrument's device nodes published as KT7Main publishes them
// (KT7_PLATFORM=desktop, under KT7_SYSROOT), then an event loop that only a
// signal ends.
#include <cstdio>
#include <memory>

#include <QCoreApplication>

#include "simulation/desktopinstrument.h"

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const std::unique_ptr<Simulation::DesktopInstrument> instrument =
        Simulation::DesktopInstrument::createIfSelected();
    if (!instrument || !instrument->install())
        return 1;
    std::puts("Device nodes published");
    std::fflush(stdout);
    return application.exec();
}
