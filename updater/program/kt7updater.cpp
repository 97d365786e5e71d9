/*
 * Passes the command line to UpdaterProgram::run and returns its result as the exit code.
 */
#include "updater/updaterprogram.h"

int main(int argc, char** argv)
{
    return Updater::UpdaterProgram::run(argc, argv);
}
