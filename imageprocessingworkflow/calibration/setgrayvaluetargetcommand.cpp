/*
 * Teaches the gray-value target and the linearity references for one colour. fromJson reads the
 * regions, tolerances, colour and per-patch values. run checks the regions, has the camera search
 * an integration time under that colour's light until the test area meets its reference, and
 * measures the test area and all four patches in the resulting image. It then writes the start-up
 * switch and the references, undoing the switch if the references fail, and fills m_reply with the
 * measured values and stored tolerances.
 */
#include "imageprocessingworkflow/calibration/setgrayvaluetargetcommand.h"

#include <limits>

#include <QJsonArray>

#include <boost/log/trivial.hpp>

#include "camera/camerainterfacecontroller.h"
#include "camera/icamerainterface.h"
#include "camera/lightingswitch.h"
#include "camera/settingscontroller.h"
#include "common/settings_calibration.h"
#include "common/settings_camera.h"
#include "common/settingsdevice.h"
#include "imageanalysis/image_processing.h"
#include "imageprocessingworkflow/calibration/calibrationrequest.h"
#include "imageprocessingworkflow/calibration/linearitypatch.h"
#include "imageprocessingworkflow/commands/commandregistrar.h"
#include "imageprocessingworkflow/framework/jsonvalueconversion.h"

namespace KT7ImgProcWorkflow {

KT7_REGISTER_COMMAND(setgrayvaluetargetcommand, SetGrayValueTarget, SetGrayValueTargetCommand)

namespace {

// Prefix for the log and error texts of the shared CalibrationRequest readers.
const char kGrayValueLogName[] = "SetGrayValueTargetCommand";

// The request's region keys by patch, and the test area's.
const char* const kGrayValueRoiKeys[] = {"FivePercentRoi", "FiftyPercentRoi", "SeventyFivePercentRoi", "NinetyPercentRoi"};
// Used both as the request key and in the error text when the region does not fit.
const char kTestAreaRoiKey[] = "TestAreaRoi";

// The linearity patch of the settings that each card patch is; the 75 %
// patch is the gray-value target instead.
const LinearityPatch* linearityPatch(int index)
{
    // Card indices follow kGrayValueRoiKeys: 0, 1 and 3 map to the table's 5 %, 50 % and 90 %
    // entries. Index 2, the 75 % target, has no linearity patch and gets nullptr.
    switch (index) {
    case 0:
        return &LinearityPatch::all()[0];
    case 1:
        return &LinearityPatch::all()[1];
    case 3:
        return &LinearityPatch::all()[2];
    default:
        return nullptr;
    }
}

} // namespace

SetGrayValueTargetCommand::SetGrayValueTargetCommand(QObject* parent)
    : AbstractCommand(parent)
{
}

int SetGrayValueTargetCommand::protocolCommandVersion()
{
    return 1;
}

// Reads <prefix>Value, then either a single <prefix>Tolerance into the warning tolerance or, for a
// blocking patch, the WarningLevelTolerance and BlockingLevelTolerance keys. With the prefix
// FivePercent, the keys are FivePercentValue, FivePercentWarningLevelTolerance and
// FivePercentBlockingLevelTolerance. A non-blocking patch keeps its blocking tolerance unchanged.
bool SetGrayValueTargetCommand::readPatchValues(const QJsonObject& request, const char* prefix, Patch& patch,
                                                bool blocking)
{
    const QString name = QLatin1String(prefix);
    if (!readFloatJsonProperty(request, name + QLatin1String("Value"), patch.value))
        return false;
    if (!blocking)
        return readFloatJsonProperty(request, name + QLatin1String("Tolerance"), patch.warningTolerance);
    return readFloatJsonProperty(request, name + QLatin1String("WarningLevelTolerance"), patch.warningTolerance)
           && readFloatJsonProperty(request, name + QLatin1String("BlockingLevelTolerance"), patch.blockingTolerance);
}

bool SetGrayValueTargetCommand::fromJson(const QJsonObject& request)
{
    if (!commandVersionIsCompatible(request, "4.0.0"))
        return false;
    setError(JsonParseError, QStringLiteral("JsonCommand could not be parsed"));

    const QLatin1String enableKey("EnableLinearityCheck");
    // The switch is optional: an absent key keeps the member's current value, and a value that is
    // not a boolean counts as false.
    if (request.contains(enableKey))
        m_initCheckOnStartUp = request.value(enableKey).toBool(false);
    const QLatin1String colorsKey("EnableLinearityCheckForColors");
    if (request.contains(colorsKey)) {
        // Read for the record only: the colours of the check are a setting of their own.
        for (const QJsonValue& value : request.value(colorsKey).toArray()) {
            qint64 color = 0;
            // An entry that is not an integer within int range becomes colour 0.
            if (!JsonValueConversion::toInteger(value, std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max(), color))
                color = 0;
            m_linearityColors.push_back(static_cast<Global::Color>(color));
        }
    }

    // The reads stop at the first missing or invalid key, leaving the parse error set.
    if (!CalibrationRequest::readRoi(request, QLatin1String(kTestAreaRoiKey), kGrayValueLogName, m_testAreaRoi)
        || !readFloatJsonProperty(request, QStringLiteral("TestAreaBackgroundAbsoluteTolerance"), m_testAreaTolerance)
        || !readUIntJsonProperty(request, QStringLiteral("LowerIntegrationTimeMicrosec"), m_lowerIntegrationTime)
        || !readUIntJsonProperty(request, QStringLiteral("UpperIntegrationTimeMicrosec"), m_upperIntegrationTime))
        return false;
    // Regions are read in 75 %, 90 %, 50 %, 5 % order, and the first missing one in this order
    // ends parsing.
    for (const int index : {SeventyFive, Ninety, Fifty, Five}) {
        if (!CalibrationRequest::readRoi(request, QLatin1String(kGrayValueRoiKeys[index]), kGrayValueLogName, m_patches[index].roi))
            return false;
    }
    // The 75 % target is read with a single tolerance; the other three patches need both warning
    // and blocking levels.
    if (!CalibrationRequest::readColor(request, kGrayValueLogName, m_color)
        || !readFloatJsonProperty(request, QStringLiteral("TestAreaBackgroundReferenceValue"), m_testAreaValue)
        || !readPatchValues(request, "FivePercent", m_patches[Five], true)
        || !readPatchValues(request, "FiftyPercent", m_patches[Fifty], true)
        || !readPatchValues(request, "SeventyFivePercent", m_patches[SeventyFive], false)
        || !readPatchValues(request, "NinetyPercent", m_patches[Ninety], true))
        return false;
    setError(CommandNotExecuted, QStringLiteral("Could not execute command!"));
    return true;
}

// Tests the test area first, then the patches in index order. The first region outside the size
// sets FlatfieldRoiEmpty with its key and coordinates and ends the test.
bool SetGrayValueTargetCommand::regionsFit(const cv::Size& size)
{
    auto fits = [&](const cv::Rect& roi, const char* key) {
        if (CalibrationRequest::liesInside(size, roi))
            return true;
        setError(FlatfieldRoiEmpty, QStringLiteral("SetGrayValueTargetCommand: %1 %2 does not lie inside the image!")
                                        .arg(QLatin1String(key), CalibrationRequest::roiText(roi)));
        BOOST_LOG_TRIVIAL(error) << errorMessage().toStdString();
        return false;
    };
    if (!fits(m_testAreaRoi, kTestAreaRoiKey))
        return false;
    for (int index = Five; index < PatchCount; ++index) {
        if (!fits(m_patches[index].roi, kGrayValueRoiKeys[index]))
            return false;
    }
    return true;
}

bool SetGrayValueTargetCommand::run(PipelineContext& /*pipeline*/)
{
    m_success = false;
    const SettingsController* settings = SettingsController::instance();
    SettingsCalibration* calibration = settings->calibrationSettings();
    SettingsDevice* device = settings->deviceSettings();
    const SettingsCamera* cameraSettings = settings->cameraSettings();
    ICameraInterface* camera = CameraInterfaceController::instance()->getCameraInterface();
    // Nothing is captured or written unless the camera and all three settings objects exist.
    if (!calibration || !device || !cameraSettings || !camera) {
        setError(GenericCommandExecutionError, QStringLiteral("SetGrayValueTargetCommand: No camera or settings!"));
        BOOST_LOG_TRIVIAL(error) << errorMessage().toStdString();
        return false;
    }
    // Every region is tested before anything is captured or written.
    if (!regionsFit(cv::Size(cameraSettings->imageWidth(), cameraSettings->imageHeight())))
        return false;

    cv::Mat image;
    bool found = false;
    {
        // The braces end the lighting switch's lifetime right after the search, before any
        // measuring or writing.
        const LightingSwitch lights(QStringLiteral("capture"), {m_color});
        // The camera receives the test area, its reference value and its tolerance, and fills
        // image with the capture the search ends on.
        found = camera->setIntegrationTimeByBinarySearch(image, m_color, m_testAreaRoi, m_testAreaValue,
                                                         m_testAreaTolerance);
    }
    if (!found) {
        setError(camera->m_errorCode, camera->m_errorMessage);
        return false;
    }
    // The returned image can differ in size from the configured one, and image(roi) needs every
    // region inside it.
    if (!regionsFit(image.size()))
        return false;

    // All values come from the one image the search ended with.
    m_testAreaValue = static_cast<float>(KT7ImageProcessing::ImageProcessing::Mean(image(m_testAreaRoi)));
    for (Patch& patch : m_patches)
        patch.value = static_cast<float>(KT7ImageProcessing::ImageProcessing::Mean(image(patch.roi)));
    // The switch is one key of its own file: written first, and put back
    // when the references fail, so the command leaves all or nothing.
    const bool initCheckBefore = device->getInitCheckOnStartUp();
    const bool stored = device->writeInitCheckOnStartUp(m_initCheckOnStartUp);
    if (!stored || !storeCalibration(*calibration)) {
        // Only a switch that was actually written is put back.
        if (stored)
            device->writeInitCheckOnStartUp(initCheckBefore);
        setError(SettingsNotWritten, QStringLiteral("SetGrayValueTargetCommand: Could not write the gray value "
                                                    "references!"));
        BOOST_LOG_TRIVIAL(error) << errorMessage().toStdString();
        return false;
    }

    m_reply = QJsonObject();
    m_reply.insert(QLatin1String("Color"), static_cast<int>(m_color));
    m_reply.insert(QLatin1String("TestAreaBackgroundReferenceValue"), m_testAreaValue);
    m_reply.insert(QLatin1String("EnableLinearityCheck"), m_initCheckOnStartUp);
    // Name prefixes by patch index. The 75 % slot is null and takes SeventyFive from the ternary
    // below. Index 0 gives FivePercentValue and FivePercentGrayValueAbsoluteWarningLevelTolerance.
    const char* const prefixes[] = {"Five", "Fifty", nullptr, "Ninety"};
    for (int index = Five; index < PatchCount; ++index) {
        const QString name = QLatin1String(index == SeventyFive ? "SeventyFive" : prefixes[index]);
        m_reply.insert(name + QLatin1String("PercentValue"), m_patches[index].value);
        // Tolerances are read back from the settings after writing. The 75 % target has no
        // linearity patch and reports its tolerance once, as GrayValueTargetAbsoluteTolerance.
        if (const LinearityPatch* patch = linearityPatch(index)) {
            const QString tolerance = name + QLatin1String("PercentGrayValueAbsolute%1LevelTolerance");
            m_reply.insert(tolerance.arg(QLatin1String("Warning")), (calibration->*patch->warningTolerance)());
            m_reply.insert(tolerance.arg(QLatin1String("Blocking")), (calibration->*patch->blockingTolerance)());
        }
    }
    m_reply.insert(QLatin1String("GrayValueTargetAbsoluteTolerance"), calibration->grayValueTargetAbsoluteTolerance());
    m_success = true;
    return true;
}

// Packs each patch into its region, value and both tolerances. It hands the 75 % target and the 5
// %, 50 %, 90 % patches to the settings in one call, whose result is returned.
bool SetGrayValueTargetCommand::storeCalibration(SettingsCalibration& calibration)
{
    auto values = [](const Patch& patch) {
        return SettingsCalibration::GrayValuePatch{patch.roi, patch.value, patch.warningTolerance,
                                                   patch.blockingTolerance};
    };
    return calibration.setGrayValueReferences(
        m_color, values(m_patches[SeventyFive]),
        {values(m_patches[Five]), values(m_patches[Fifty]), values(m_patches[Ninety])});
}

TcpReply SetGrayValueTargetCommand::getTcpReply()
{
    // A copy of m_reply with Success added; only a successful run fills m_reply.
    QJsonObject reply = m_reply;
    reply.insert(QLatin1String("Success"), m_success);
    return keepReply(SetGrayValueTarget, reply);
}

} // namespace KT7ImgProcWorkflow
