/*
 * Program entry: passes argc and argv on to programMain with default options.
 */
#include "gui/controller/programmain.h"

int main(int argc, char** argv)
{
    return Kt7Startup::programMain(argc, argv);
}
