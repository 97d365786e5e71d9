#ifndef KT7IMGPROCWORKFLOW_PLAINFILENAME_H
#define KT7IMGPROCWORKFLOW_PLAINFILENAME_H

#include <QString>

namespace KT7ImgProcWorkflow {

// True for a name that can only name a file inside a given folder: not
// empty, no separator, no "..", no control character.
bool isPlainFileName(const QString& name);

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_PLAINFILENAME_H
