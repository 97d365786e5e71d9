#ifndef DATAHANDLING_DATAHANDLING_H
#define DATAHANDLING_DATAHANDLING_H

// Identity of the data-handling component in its error records.
namespace DataHandling {

const char* ModuleId();
const char* Version();

} // namespace DataHandling

#endif // DATAHANDLING_DATAHANDLING_H
