/*
 * Builds the flat-field matrix file names from a colour name and, for cassettes, an id. It places
 * them in the calibration folder through the file-path settings; without those settings the path
 * is empty.
 */
#include "camera/flatfieldfiles.h"

#include <boost/log/trivial.hpp>

#include "common/plainfilename.h"
#include "camera/settingscontroller.h"
#include "common/settingsfilepath.h"

namespace KT7ImgProcWorkflow {

namespace {

QString inCalibrationFolder(const QString& fileName)
{
    const SettingsFilePath* paths = SettingsController::instance()->filePathSettings();
    return paths ? paths->getCalibrationFilePath(fileName) : QString();
}

} // namespace

QString FlatfieldFiles::genericFileName(const QString& colorName)
{
    return QStringLiteral("%1_GenericFlatfieldCorrectedMatrix.mat").arg(colorName);
}

QString FlatfieldFiles::cassetteFileName(const QString& colorName, const QString& cassetteId)
{
    // %1 takes the cassette id and %2 the colour, so id "C12" with "Red" gives
    // "C12Red_CassetteFlatfieldCorrectedMatrix.mat".
    return QStringLiteral("%1%2_CassetteFlatfieldCorrectedMatrix.mat").arg(cassetteId, colorName);
}

QString FlatfieldFiles::genericFilePath(const QString& colorName)
{
    return inCalibrationFolder(genericFileName(colorName));
}

QString FlatfieldFiles::cassetteFilePath(const QString& colorName, const QString& cassetteId)
{
    // An id that fails the plain-name check gets an empty path and a log line, never a file in the
    // calibration folder.
    if (!Kt7Util::PlainFileName::isValid(cassetteId)) {
        BOOST_LOG_TRIVIAL(error) << "Cassette id \"" << cassetteId.toStdString()
                                 << "\" is no plain file name; no flat-field matrix file for it";
        return QString();
    }
    return inCalibrationFolder(cassetteFileName(colorName, cassetteId));
}

} // namespace KT7ImgProcWorkflow
