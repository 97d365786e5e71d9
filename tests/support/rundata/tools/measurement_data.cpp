// Writes what a desktop run needs to measure into its data folder:
// measurement-data <folder> (the folder scripts/prepare-run-data prepared).
#include <iostream>

#include <QCoreApplication>

#include "tests/support/rundata/measurementrundata.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " <folder>\n";
        return 2;
    }
    qputenv("KT7_SYSROOT", argv[1]);
    QCoreApplication application(argc, argv);
    QString problem;
    if (!KT7Test::MeasurementRunData::write(&problem)) {
        std::cerr << "No measurement data: " << problem.toStdString() << '\n';
        return 1;
    }
    std::cout << "The reference test, its IPM and a cassette in the drawer are in " << argv[1] << ".\n";
    return 0;
}
