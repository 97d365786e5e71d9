/*
 * Runs the image-processing steps of a measurement. Each step takes the camera through a
 * CameraClaim, runs commands on the shared m_pipeline with the shared m_workflowControl, and
 * reports failures by filling the error record and calling the error callback. A step that
 * captures clears the pipeline first, and the commands after it (find cassette, barcode, drawer
 * check) read what that capture left there. IPM documents are found in IpmStore by id, checked for
 * their ROIs, and run whole through JsonCommandHandler.
 */
#include "measurementworkflow/imageprocessingwrapper.h"

#include <algorithm>

#include <QDebug>

#include <opencv2/core.hpp>

#include "camera/imageprocessingworkflowerrors.h"
#include "common/settings_image_processing.h"
#include "imageanalysis/image_processing.h"
#include "imageprocessingworkflow/calibration/checkdrawercommand.h"
#include "imageprocessingworkflow/commands/calculatepeakcurvecommand.h"
#include "imageprocessingworkflow/commands/captureimagecommand.h"
#include "imageprocessingworkflow/commands/findassayareacommand.h"
#include "imageprocessingworkflow/commands/findbarcodecommand.h"
#include "imageprocessingworkflow/commands/findcassettecommand.h"
#include "imageprocessingworkflow/commands/ipmstore.h"
#include "imageprocessingworkflow/framework/commandregistry.h"
#include "imageprocessingworkflow/framework/imageprocessingmethod.h"
#include "imageprocessingworkflow/framework/jsoncommandhandler.h"
#include "imageprocessingworkflow/framework/jsoncommandparser.h"
#include "imageprocessingworkflow/framework/utility.h"
#include "measurementworkflow/cameraclaim.h"

using namespace KT7ImgProcWorkflow;

namespace {

const int kPngCompressionLevel = 9;
const int kPngNotEncoded = 103;
const int kBarcodeContourNotFound = 22;

// "Not stopped": the step goes on after a skip too.
bool notStopped(const ImageProcessingWrapper::StopPoll& stopPoll)
{
    const MeasurementSharedData::ProcessStepExit exit = stopPoll();
    return exit == MeasurementSharedData::StepContinue || exit == MeasurementSharedData::StepEndEarly;
}

bool mayContinue(const ImageProcessingWrapper::StopPoll& stopPoll)
{
    return stopPoll() == MeasurementSharedData::StepContinue;
}

// The lambda keeps a reference to stopPoll, so it may only be used while the poll lives, as inside
// a CameraClaim constructor.
CameraClaim::Cancelled unlessContinuing(const ImageProcessingWrapper::StopPoll& stopPoll)
{
    return [&stopPoll] { return !mayContinue(stopPoll); };
}

CameraClaim::Cancelled unlessNotStopped(const ImageProcessingWrapper::StopPoll& stopPoll)
{
    return [&stopPoll] { return !notStopped(stopPoll); };
}

// Used instead of the execute result in executeCommand and drawerDetection.
bool succeeded(const AbstractCommand& command)
{
    return command.errorCode() == CommandNotExecuted;
}

void logError(const char* where, const KT7ErrorInfo& error)
{
    qCritical().noquote() << where << error.moduleId() << error.number() << error.errorMessage();
}

QList<QString> toList(const std::vector<QString>& texts)
{
    return QList<QString>(texts.begin(), texts.end());
}

} // namespace

ImageProcessingWrapper::ImageProcessingWrapper() = default;

ImageProcessingWrapper::~ImageProcessingWrapper() = default;

CameraClaim::Cancelled ImageProcessingWrapper::cancelledTask()
{
    // This cancels the camera wait on workflow control, not on the step's poll.
    return [this] { return !m_workflowControl.continueWithTask(); };
}

Global::Color ImageProcessingWrapper::barcodeColor() const
{
    // Without settings both colours default to green.
    return m_settings ? m_settings->imageCaptureColorForBarcode() : Global::Green;
}

Global::Color ImageProcessingWrapper::drawerColor() const
{
    return m_settings ? m_settings->imageCaptureColorForDrawerDetection() : Global::Green;
}

void ImageProcessingWrapper::raise(KT7ErrorInfo& error, const ErrorCallback& errorCallback,
                                   MeasurementWorkflowErrorMsgTable::MsgNo number, const QString& argument) const
{
    // A null argument selects the overload without text; an empty but non-null one is still
    // passed.
    if (argument.isNull())
        m_errorTable.error(&error, number);
    else
        m_errorTable.error(&error, number, argument);
    errorCallback();
}

std::unique_ptr<AbstractCommand> ImageProcessingWrapper::createCommand(int tag, KT7ErrorInfo& error,
                                                                       const ErrorCallback& errorCallback) const
{
    // An unknown tag gives null and a CommandNotImplemented error carrying the tag.
    std::unique_ptr<AbstractCommand> command = CommandRegistry::instance().create(tag);
    if (!command) {
        error = KT7ErrorInfo(QString::fromLatin1(CommandModuleId), CommandNotImplemented,
                             QStringLiteral("Json Command not %1 not implemented").arg(tag));
        errorCallback();
    }
    return command;
}

// Returns false without touching ok or error when the step is stopped or the camera wait is
// cancelled, so the caller sees no error then. A true return only means the command reported
// success; ok carries execute's own result.
bool ImageProcessingWrapper::executeCommand(bool& ok, KT7ErrorInfo& error, AbstractCommand* command,
                                            const QDeadlineTimer&, const StopPoll& stopPoll,
                                            const ErrorCallback& errorCallback)
{
    if (!command || stopPoll() != MeasurementSharedData::StepContinue)
        return false;
    // Inside a step that already holds the claim, this one is held at once.
    const CameraClaim camera(unlessContinuing(stopPoll));
    if (!camera.held())
        return false;
    command->setWorkflowControl(&m_workflowControl);
    ok = command->execute(m_pipeline);
    if (succeeded(*command))
        return true;
    error = command->getErrorInfo();
    errorCallback();
    return false;
}

QString ImageProcessingWrapper::ipmMethodFile(const QString& ipmId) const
{
    // The first readable entry with that id is used.
    for (const IpmStore::Entry& entry : IpmStore::entries()) {
        if (entry.readable && entry.id == ipmId)
            return entry.path;
    }
    return QString();
}

bool ImageProcessingWrapper::readImpFromFile(const QString& ipmId, QStringList& roiIds, QString& ipmText) const
{
    const QString path = ipmMethodFile(ipmId);
    QByteArray document;
    if (path.isEmpty() || !IpmStore::readDocument(path, document))
        return false;
    const QString text = IpmStore::textOf(document);
    if (text.isEmpty()) {
        qCritical().noquote() << "ImageProcessingWrapper: IPM" << ipmId << "could not be read from file" << path
                              << QStringLiteral("(%1 bytes, none before a zero byte)").arg(document.size());
        return false;
    }
    ipmText = text;
    // ipmText is set before the ROI check, so it holds the read text even when the check fails.
    return testIpmMethodWithRoisAvailable(ipmId, roiIds, text);
}

bool ImageProcessingWrapper::testIpmMethodWithRoisAvailable(const QString& ipmId, QStringList& roiIds,
                                                            const QString& ipmText) const
{
    ImageProcessingMethod method;
    JsonCommandParser parser;
    // The parsed method's id must equal the requested id.
    if (!parser.parseCommands(IpmStore::textOf(ipmText.toUtf8()).toUtf8(), &method) || method.id() != ipmId)
        return false;
    // A method without an assay-area command offers no ROI to measure.
    const auto* assayArea = qobject_cast<const FindAssayAreaCommand*>(method.findAssayAreaCommand());
    if (!assayArea)
        return false;
    const std::vector<IdentifiableROI> rois = assayArea->identifiableROIs();
    // Every requested ROI must be among the assay area's ROIs; an empty roiIds passes whenever an
    // assay area exists.
    for (const QString& roiId : roiIds) {
        const bool found = std::any_of(rois.begin(), rois.end(),
                                       [&roiId](const IdentifiableROI& roi) { return roi.id() == roiId; });
        if (!found)
            return false;
    }
    return true;
}

bool ImageProcessingWrapper::executeIpm(const QString& ipmText, PeakCurveList* curves, QByteArray* png,
                                        KT7ErrorInfo& error, const StopPoll&, const ErrorCallback& errorCallback)
{
    qDebug() << "ImageProcessingWrapper::executeIpm: start";
    const CameraClaim camera(cancelledTask());
    if (!camera.held())
        return false;
    // The curves handed out are this IPM's own, never an earlier one's.
    m_pipeline.reset<CalculatePeakCurveCommand::Result>();
    JsonCommandHandler handler(m_pipeline);
    handler.setWorkflowControl(&m_workflowControl);
    handler.onHandleCommand(ipmText.toUtf8());

    bool result = handler.status() == JsonCommandHandler::StatusSuccess;
    if (result) {
        qCritical() << "ImageProcessingWrapper::executeIpm: image processing ok";
        if (curves)
            *curves = CalculatePeakCurveCommand::peakCurves(m_pipeline);
    } else {
        error = handler.getErrorInfo();
        errorCallback();
        qCritical() << "ImageProcessingWrapper::executeIpm: image processing error";
    }

    // The captured image is encoded after a failure too, so png can be filled while false is
    // returned.
    const std::vector<uchar> encoded = Utility::matToPng(CaptureImageCommand::capturedImage(m_pipeline),
                                                         kPngCompressionLevel);
    qDebug() << "ImageProcessingWrapper::executeIpm: end" << result;
    if (encoded.empty()) {
        qCritical() << "ImageProcessingWrapper::executeIpm: save image failed" << result;
        // A png error is raised only after a successful run, so it never replaces the processing
        // error.
        if (result) {
            error = KT7ErrorInfo(QString::fromLatin1(MeasurementWorkflowGlobal::ModuleId()), kPngNotEncoded,
                                 QStringLiteral("Image processing error: convert image to png failed"));
            errorCallback();
        }
        return false;
    }
    if (png)
        *png = QByteArray(reinterpret_cast<const char*>(encoded.data()), static_cast<int>(encoded.size()));
    return result;
}

bool ImageProcessingWrapper::scanCuveList(const QString& ipmText, PeakCurveList& curves, QByteArray& png,
                                          KT7ErrorInfo& error, const StopPoll& stopPoll,
                                          const ErrorCallback& errorCallback)
{
    const CameraClaim camera(cancelledTask());
    // The claim is taken here and again inside executeIpm.
    if (!camera.held() || !executeIpm(ipmText, &curves, &png, error, stopPoll, errorCallback))
        return false;
    const std::unique_ptr<AbstractCommand> linearity = createCommand(LinearityCheck, error, errorCallback);
    if (!linearity)
        return false;
    // A warning of this very check lets the sample pass, so the callback
    // waits until the check's outcome is known.
    bool failed = false;
    bool ok = false;
    // The flag stands in for the caller's callback, so a mere warning never reaches it.
    if (!executeCommand(ok, error, linearity.get(), QDeadlineTimer(0), stopPoll, [&failed] { failed = true; })) {
        // No failure flag means a stop or a cancelled camera wait, with no error to report.
        if (!failed)
            return false;
        if (linearity->errorCode() != LinearityCheckWarning) {
            errorCallback();
            return false;
        }
        // On a warning the step passes with the error downgraded, and the caller's callback is not
        // called.
        error.setSeverity(Global::SeverityWarning);
        return true;
    }
    if (ok)
        return true;
    // The command reported success but its result was negative.
    raise(error, errorCallback, MeasurementWorkflowErrorMsgTable::LinearityCheckFailed);
    return false;
}

bool ImageProcessingWrapper::calibrationCheck(KT7ErrorInfo& error, const ErrorCallback& errorCallback)
{
    const CameraClaim camera(cancelledTask());
    if (!camera.held())
        return false;
    const std::unique_ptr<AbstractCommand> check = createCommand(InitializationCheck, error, errorCallback);
    if (!check)
        return false;
    check->setWorkflowControl(&m_workflowControl);
    // Here execute's return decides, not the error code.
    if (check->execute(m_pipeline)) {
        qDebug() << "--- Init Check On Start Up OK ---";
        return true;
    }
    error = check->getErrorInfo();
    logError("--- Init Check On Start Up FAILED ---", error);
    errorCallback();
    return false;
}

bool ImageProcessingWrapper::barcodeList(QList<QString>& barcodeTexts, KT7ErrorInfo& error, const StopPoll& stopPoll)
{
    // This wait is cancelled only by a stop; an early end still waits.
    const CameraClaim camera(unlessNotStopped(stopPoll));
    qDebug() << "ImageProcessingWrapper::barcodeList: start find barcode capture image";
    CaptureImageCommand capture(true, true);
    capture.setWorkflowControl(&m_workflowControl);
    capture.setColor(barcodeColor());

    bool result = false;
    bool captured = false;
    // The pipeline is cleared only when a capture is about to run.
    if (camera.held() && notStopped(stopPoll)) {
        m_pipeline.clear();
        captured = capture.execute(m_pipeline);
    }
    if (captured) {
        bool found = true;
        // A stop after the capture leaves found true, so true is returned with barcodeTexts
        // unchanged.
        if (notStopped(stopPoll)) {
            qDebug() << "ImageProcessingWrapper::barcodeList: start find barcode";
            cv::Mat searchArea;
            // The barcode search is limited to the biggest contour of the captured image.
            if (!KT7ImageProcessing::ImageProcessing::findBiggestContour(CaptureImageCommand::capturedImage(m_pipeline),
                                                                         searchArea)) {
                error = KT7ErrorInfo(QString::fromLatin1(CommandModuleId), kBarcodeContourNotFound,
                                     QStringLiteral("Could not find a barcode contour"));
                found = false;
            } else {
                FindBarcodeCommand barcode;
                barcode.setWorkflowControl(&m_workflowControl);
                barcode.setSearchArea(searchArea);
                found = barcode.execute(m_pipeline);
                if (!found)
                    error = barcode.getErrorInfo();
            }
            qDebug() << "ImageProcessingWrapper::barcodeList: end find barcode" << found;
        }
        if (found) {
            if (notStopped(stopPoll))
                barcodeTexts = toList(FindBarcodeCommand::barcodeTexts(m_pipeline));
            result = true;
        }
    } else if (notStopped(stopPoll)) {
        error = capture.getErrorInfo();
        logError("ImageProcessingWrapper::barcodeList:", error);
    }
    if (!result) {
        const MeasurementSharedData::ProcessStepExit exit = stopPoll();
        if (exit != MeasurementSharedData::StepContinue)
            qCritical() << "ImageProcessingWrapper::barcodeList: execution have been stopped" << exit;
    }
    qDebug() << "ImageProcessingWrapper::barcodeList: end find barcode" << result << barcodeTexts.size();
    return result;
}

bool ImageProcessingWrapper::cassetteOrientationCheck(bool& orientationOk, QList<QList<QString>>& barcodes,
                                                      KT7ErrorInfo& error, const QStringList& ipmTexts,
                                                      bool checkOrientation, bool readBarcodes,
                                                      const QDeadlineTimer& deadline, const StopPoll& stopPoll,
                                                      const ErrorCallback& errorCallback)
{
    // No IPM texts give false without an error.
    if (ipmTexts.isEmpty())
        return false;
    std::vector<std::unique_ptr<ImageProcessingMethod>> methods;
    // All methods are parsed before the camera is claimed; the first parse error ends the step
    // with the parser's error.
    for (const QString& text : ipmTexts) {
        auto method = std::make_unique<ImageProcessingMethod>();
        JsonCommandParser parser;
        if (!parser.parseCommands(text.toUtf8(), method.get())) {
            error = parser.getErrorInfo();
            errorCallback();
            return false;
        }
        methods.push_back(std::move(method));
    }

    const CameraClaim camera(unlessContinuing(stopPoll));
    if (!camera.held())
        return false;
    qDebug() << "ImageProcessingWrapper::cassetteOrientationCheck: start capture image";
    CaptureImageCommand capture(true, true);
    capture.setColor(barcodeColor());
    bool ok = false;
    m_pipeline.clear();
    if (!executeCommand(ok, error, &capture, deadline, stopPoll, errorCallback))
        return false;
    if (!ok) {
        raise(error, errorCallback, MeasurementWorkflowErrorMsgTable::ImageProcessingError,
              QStringLiteral("cassette orientation failed"));
        return false;
    }
    qDebug() << "ImageProcessingWrapper::cassetteOrientationCheck: end capture image";

    // The methods run in order on the one captured image, and the first failure ends the step.
    for (const std::unique_ptr<ImageProcessingMethod>& method : methods) {
        if (AbstractCommand* findCassette = method->findCassetteCommand()) {
            qDebug() << "ImageProcessingWrapper::cassetteOrientationCheck: start find cassette";
            ok = false;
            if (!executeCommand(ok, error, findCassette, deadline, stopPoll, errorCallback))
                return false;
            if (!ok) {
                raise(error, errorCallback, MeasurementWorkflowErrorMsgTable::CassetteNotFound, method->id());
                return false;
            }
            qDebug() << "ImageProcessingWrapper::cassetteOrientationCheck: end find cassette" << ok;
        }

        AbstractCommand* orientation = method->checkCassetteOrientationCommand();
        if (orientation && checkOrientation) {
            qDebug() << "ImageProcessingWrapper::cassetteOrientationCheck: start casette orientation";
            if (!executeCommand(orientationOk, error, orientation, deadline, stopPoll, errorCallback))
                return false;
            if (!orientationOk) {
                raise(error, errorCallback, MeasurementWorkflowErrorMsgTable::CassetteOrientationFailed,
                      QStringLiteral("cassette orientation is wrong"));
                return false;
            }
            qDebug() << "ImageProcessingWrapper::cassetteOrientationCheck: end cassette orientation" << orientationOk;
        } else {
            // Without an orientation command, or with the check off, orientation counts as right.
            // The last method's value is what the caller sees.
            orientationOk = true;
        }

        FindBarcodeCommand barcode;
        // The barcode search area is the cassette that the pipeline holds.
        barcode.setSearchArea(FindCassetteCommand::cassette(m_pipeline));
        if (!readBarcodes)
            continue;
        qDebug() << "ImageProcessingWrapper::cassetteOrientationCheck: start find barcode";
        ok = true;
        if (!executeCommand(ok, error, &barcode, deadline, stopPoll, errorCallback))
            return false;
        if (!ok) {
            raise(error, errorCallback, MeasurementWorkflowErrorMsgTable::BarcodeNotFound, method->id());
            return false;
        }
        const std::vector<QString> texts = FindBarcodeCommand::barcodeTexts(m_pipeline);
        if (texts.empty()) {
            raise(error, errorCallback, MeasurementWorkflowErrorMsgTable::BarcodeEmpty, method->id());
            return false;
        }
        qDebug() << "ImageProcessingWrapper::cassetteOrientationCheck: end find barcode" << ok;
        // One list per method, in method order, only when barcodes are read.
        barcodes.append(toList(texts));
    }
    return true;
}

bool ImageProcessingWrapper::drawerDetection(bool& drawerInserted, KT7ErrorInfo& error, const QDeadlineTimer& deadline,
                                             const StopPoll& stopPoll, bool useGrayValueTarget)
{
    const CameraClaim camera(unlessContinuing(stopPoll));
    CaptureImageCommand capture(useGrayValueTarget, true);
    capture.setWorkflowControl(&m_workflowControl);
    capture.setColor(drawerColor());

    bool result = false;
    if (camera.held() && mayContinue(stopPoll)) {
        m_pipeline.clear();
        result = capture.execute(m_pipeline);
    }
    // A failed or skipped capture is logged, but the drawer command is still built below.
    if (!result) {
        // Not executed, it still holds its initial record: 1, "Could not capture image".
        error = capture.getErrorInfo();
        logError("ImageProcessingWrapper::drawerDetection:", error);
    }
    qDebug() << "ImageProcessingWrapper::drawerDetection: end capture image" << deadline.remainingTime();

    CheckDrawerCommand drawer;
    drawer.setWorkflowControl(&m_workflowControl);
    // drawerInserted is left untouched when the capture failed or the step may not continue.
    if (result && mayContinue(stopPoll))
        drawerInserted = drawer.execute(m_pipeline);
    // A drawer failure replaces the capture error and makes the result false.
    if (!succeeded(drawer)) {
        error = drawer.getErrorInfo();
        result = false;
    }
    qDebug() << "ImageProcessingWrapper::drawerDetection: end check drawer" << deadline.remainingTime();
    // The result tells whether the check ran; drawerInserted carries its answer.
    return result;
}
