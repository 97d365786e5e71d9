#ifndef KT7IMGPROCWORKFLOW_COMMANDREGISTRAR_H
#define KT7IMGPROCWORKFLOW_COMMANDREGISTRAR_H

#include "imageprocessingworkflow/framework/commandregistry.h"

// Registers a command class for its tag when the program starts. Used once,
// in the command's source file "<file>.cpp"; the library's build keeps every
// such file in each program by the name kt7_registered_<file>.
#define KT7_REGISTER_COMMAND(file, tag, Class)                                                      \
    extern "C" {                                                                                    \
    extern const bool kt7_registered_##file;                                                        \
    const bool kt7_registered_##file = KT7ImgProcWorkflow::CommandRegistry::instance().registerCommand( \
        tag, [] { return new Class(); });                                                           \
    }

#endif // KT7IMGPROCWORKFLOW_COMMANDREGISTRAR_H
