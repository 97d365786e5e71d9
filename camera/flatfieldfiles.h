#ifndef KT7IMGPROCWORKFLOW_FLATFIELDFILES_H
#define KT7IMGPROCWORKFLOW_FLATFIELDFILES_H

#include <QString>

namespace KT7ImgProcWorkflow {

// Names of the flat-field matrix files in the calibration folder, shared by
// the cameras that read them and the calibration commands that write them.
class FlatfieldFiles
{
public:
    static QString genericFileName(const QString& colorName);
    static QString cassetteFileName(const QString& colorName, const QString& cassetteId);
    // Paths in the calibration folder; empty without file-path settings.
    static QString genericFilePath(const QString& colorName);
    // Also empty when the cassette id is not a plain file name.
    static QString cassetteFilePath(const QString& colorName, const QString& cassetteId);
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_FLATFIELDFILES_H
