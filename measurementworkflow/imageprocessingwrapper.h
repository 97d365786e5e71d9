#ifndef IMAGEPROCESSINGWRAPPER_H
#define IMAGEPROCESSINGWRAPPER_H

#include <memory>
#include <vector>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QString>
#include <QStringList>

#include "camera/workflowcontrol.h"
#include "common/global.h"
#include "common/kt7errorinfo.h"
#include "imageprocessingworkflow/commands/identifiablepeakcurves.h"
#include "imageprocessingworkflow/framework/pipelinecontext.h"
#include "measurementworkflow/cameraclaim.h"
#include "measurementworkflow/measurementshareddata.h"
#include "measurementworkflow/measurementworkflowerrormsgtable.h"

class SettingsImageProcessing;

namespace KT7ImgProcWorkflow {
class AbstractCommand;
}

// The measurement worker's door into the image-processing commands: runs
// IPMs and the drawer, orientation, barcode, linearity and start-up checks on
// a pipeline of its own and turns their outcome into a result and an error
// record. Every operation holds the camera lock from start to end, so a
// studio message never runs between a capture and the commands that read it;
// an operation that waits for a studio message to free the camera gives up
// (false, as when stopped) once its poll or the cancel object says stop.
// Called from the worker thread only; the cancel object is driven from any
// thread through the shared data.
class ImageProcessingWrapper
{
public:
    using StopPoll = MeasurementSharedData::StopPoll;
    using ErrorCallback = MeasurementSharedData::ErrorCallback;
    using PeakCurveList = std::vector<KT7ImgProcWorkflow::IdentifiablePeakCurves>;

    ImageProcessingWrapper();
    ~ImageProcessingWrapper();
    ImageProcessingWrapper(const ImageProcessingWrapper&) = delete;
    ImageProcessingWrapper& operator=(const ImageProcessingWrapper&) = delete;

    // Not owned.
    void setSettings(SettingsImageProcessing* settings) { m_settings = settings; }
    KT7ImgProcWorkflow::WorkflowControl* getIpwStopper() { return &m_workflowControl; }

    // Runs one command unless the poll says stop (then nothing changes).
    // True when the command kept its success code; ok is execute's result.
    // A failure replaces the error by the command's and calls back once.
    bool executeCommand(bool& ok, KT7ErrorInfo& error, KT7ImgProcWorkflow::AbstractCommand* command,
                        const QDeadlineTimer& deadline, const StopPoll& stopPoll, const ErrorCallback& errorCallback);

    // The first IPM file of the method folder (file-name order) with that
    // id; empty when none has it.
    QString ipmMethodFile(const QString& ipmId) const;
    // Reads the IPM file of the id into ipmText and tests it against the ROI ids.
    bool readImpFromFile(const QString& ipmId, QStringList& roiIds, QString& ipmText) const;
    // The IPM text parses, carries the id and has an assay-area command
    // with every one of the ROI ids.
    bool testIpmMethodWithRoisAvailable(const QString& ipmId, QStringList& roiIds, const QString& ipmText) const;

    // Runs an IPM document; its curves go to curves (when given) and the
    // captured image as PNG to png. The poll is not read: a stop reaches the
    // commands through the cancel object.
    bool executeIpm(const QString& ipmText, PeakCurveList* curves, QByteArray* png, KT7ErrorInfo& error,
                    const StopPoll& stopPoll, const ErrorCallback& errorCallback);
    // One sample: the IPM, then the linearity check. A linearity warning
    // passes with the warning left in error (severity 1) and no callback.
    bool scanCuveList(const QString& ipmText, PeakCurveList& curves, QByteArray& png, KT7ErrorInfo& error,
                      const StopPoll& stopPoll, const ErrorCallback& errorCallback);
    // The start-up check of camera and lighting.
    bool calibrationCheck(KT7ErrorInfo& error, const ErrorCallback& errorCallback);
    // The texts of the codes in view, without an IPM (method cards).
    bool barcodeList(QList<QString>& barcodeTexts, KT7ErrorInfo& error, const StopPoll& stopPoll);
    // One capture, then per IPM its cassette, orientation and barcode
    // commands; each IPM's barcode texts are appended to barcodes.
    bool cassetteOrientationCheck(bool& orientationOk, QList<QList<QString>>& barcodes, KT7ErrorInfo& error,
                                  const QStringList& ipmTexts, bool checkOrientation, bool readBarcodes,
                                  const QDeadlineTimer& deadline, const StopPoll& stopPoll,
                                  const ErrorCallback& errorCallback);
    // One capture with the drawer test and the drawer command on it.
    bool drawerDetection(bool& drawerInserted, KT7ErrorInfo& error, const QDeadlineTimer& deadline,
                         const StopPoll& stopPoll, bool useGrayValueTarget);

    // For a claim of the camera that the cancel object ends.
    CameraClaim::Cancelled cancelledTask();

private:
    Global::Color barcodeColor() const;
    Global::Color drawerColor() const;
    // A new command of the tag from the registered commands; without one
    // the error is the parser's 51 and the callback is called.
    std::unique_ptr<KT7ImgProcWorkflow::AbstractCommand> createCommand(int tag, KT7ErrorInfo& error,
                                                                      const ErrorCallback& errorCallback) const;
    void raise(KT7ErrorInfo& error, const ErrorCallback& errorCallback, MeasurementWorkflowErrorMsgTable::MsgNo number,
               const QString& argument = QString()) const;

    SettingsImageProcessing* m_settings = nullptr;
    KT7ImgProcWorkflow::WorkflowControl m_workflowControl;
    MeasurementWorkflowErrorMsgTable m_errorTable;
    // The commands' shared results of the measurement, apart from the studio's.
    KT7ImgProcWorkflow::PipelineContext m_pipeline;
};

#endif // IMAGEPROCESSINGWRAPPER_H
