/*
 * Collects the raw data of one sample of a run. It records the workstep, reads the board and
 * ambient climate and, when the system option is on, the external temperature dongle. Then it runs
 * image processing on the sample's IPM text and stores image and readings on the run. fillScans
 * matches each scan of this sample to the ROI result with the same id and writes its first peak
 * curve into the record slot given by the scan number. Sensor and matching failures fill the error
 * and call the callback; a success without ROI results or without a peak curve throws.
 */
#include "measurementworkflow/rawdataretrieval.h"

#include <stdexcept>

#include <QDebug>
#include <QThread>

#include "common/kt7settings.h"
#include "common/servicecollectionbase.h"
#include "common/settings_system.h"
#include "datahandling/model/runinfo.h"
#include "hardware/ambientsensor.h"
#include "hardware/externaltemperatuesensor.h"
#include "hardware/hardwareerror.h"
#include "hardware/temperatuesensor.h"

namespace {

// Null when the shared data has no service collection, so every caller checks the result.
Hardware::ExternalTemperatureSensor* dongleOf(const MeasurementSharedData& shared)
{
    ServiceCollectionBase* services = shared.getServices();
    return services ? services->externalTemperatureSensor() : nullptr;
}

} // namespace

RawDataRetrieval::RawDataRetrieval(MeasurementSharedData& shared, ImageProcessingWrapper& wrapper)
    : m_shared(shared)
    , m_wrapper(wrapper)
    , m_pause([](int milliseconds) { QThread::msleep(static_cast<unsigned long>(milliseconds)); })
{
}

// False as soon as services, settings or system settings are missing; otherwise the
// external-sensor option decides.
bool RawDataRetrieval::externalOption() const
{
    ServiceCollectionBase* services = m_shared.getServices();
    const KT7Settings* settings = services ? services->settings() : nullptr;
    return settings && settings->settingsSystem() && settings->settingsSystem()->getOptionExternalTemperatureSensor();
}

bool RawDataRetrieval::retrieve(RunInfo& run, const QList<MethodScanList>& scans, const MethodSampleList& sample,
                                KT7ErrorInfo& error, const MeasurementSharedData::StopPoll& stopPoll,
                                const MeasurementSharedData::ErrorCallback& errorCallback, const Warning& warning)
{
    m_shared.setWorkstep(MeasurementSharedData::WorkstepRawData);
    qInfo() << "start raw data retrieval" << sample.sampleNo() << sample.sampleName();

    // Only a reading taken for this sample counts.
    if (externalOption()) {
        // Started before the climate and image steps so the dongle can measure meanwhile;
        // readDongle later polls for the result.
        if (Hardware::ExternalTemperatureSensor* dongle = dongleOf(m_shared))
            dongle->startTemperatureMeasurement(1, 0.5, true);
    }

    QVector<Scan>& scanRecords = run.rawData()->scans();
    // One record per scan of the method, numbered in list order. fillScans later writes to slot
    // scanNo - 1, so scan 3 lands in the third record.
    scanRecords.resize(scans.size());
    for (int i = 0; i < scans.size(); ++i)
        scanRecords[i].setScanNo(scans.at(i).scanNo());

    // Read before the dongle step, so a failing sensor is reported even when the dongle step then
    // ends the retrieval.
    const Climate climate = readClimate(error, errorCallback);

    double external = NoExternalTemperature;
    QString externalUnit;
    // Returning here skips image processing; the run keeps only the numbered, empty scan records.
    if (externalOption()
        && !readDongle(external, externalUnit, run.methodData()->isExternMathExtensionRequired(), error, errorCallback))
        return false;

    ImageProcessingWrapper::PeakCurveList curves;
    QByteArray png;
    const bool imaged = m_wrapper.scanCuveList(sample.ipmText(), curves, png, error, stopPoll, errorCallback);
    // A warning severity after a successful imaging is still a success; the warning callback only
    // lets the caller note it.
    if (imaged) {
        if (error.severity() == Global::SeverityWarning)
            warning();
        if (curves.empty())
            throw std::runtime_error("image processing gave no ROI results");
    }

    // Stored even when imaging failed, so the run keeps whatever image and climate were captured.
    run.rawData()->setSampleData(sample.sampleNo(), png, climate.board, climate.ambient, climate.humidity);
    if (externalOption()) {
        // The option adds a fuller record with the external temperature. That value stays
        // NoExternalTemperature when readDongle returned true without a reading, because the
        // dongle was unplugged and not required.
        RawDataSample item;
        item.setSampleNo(sample.sampleNo());
        item.setImage(png);
        item.setTemperature(climate.board);
        item.setTemperatureAmbient(climate.ambient);
        item.setRelativeHumidityAmbient(climate.humidity);
        item.setExternalTemperature(external, externalUnit);
        run.rawData()->setSampleDataItem(item);
    }
    qInfo() << "raw data retrieval: image processing" << imaged;

    // Short-circuit: the scans are filled only after a successful imaging.
    const bool result = imaged && fillScans(run, scans, sample, curves, error, errorCallback);
    qInfo() << "end raw data retrieval" << result;
    return result;
}

RawDataRetrieval::Climate RawDataRetrieval::readClimate(KT7ErrorInfo& error,
                                                        const MeasurementSharedData::ErrorCallback& errorCallback) const
{
    // A failed reading keeps its value; the flag ends the run at its next poll.
    Climate climate;
    // Each failing reading overwrites error, so after two failures error holds the second while
    // the callback has run twice.
    const auto failed = [&error, &errorCallback](const KT7ErrorInfo& sensorError) {
        error = sensorError;
        errorCallback();
    };
    bool ok = false;
    if (Hardware::AmbientSensor* ambient = m_shared.ambientSensor()) {
        climate.ambient = ambient->temperature(&ok);
        if (!ok)
            failed(ambient->lastError());
    }
    if (Hardware::TemperatureSensor* board = m_shared.temperaturSensor()) {
        climate.board = board->temperature(&ok);
        if (!ok)
            failed(board->lastError());
    }
    if (Hardware::AmbientSensor* ambient = m_shared.ambientSensor()) {
        climate.humidity = ambient->relativeHumidity(&ok);
        if (!ok)
            failed(ambient->lastError());
    }
    return climate;
}

bool RawDataRetrieval::readDongle(double& value, QString& unit, bool pluginNeeded, KT7ErrorInfo& error,
                                  const MeasurementSharedData::ErrorCallback& errorCallback) const
{
    // Without a dongle object the step acts as if it were unplugged.
    Hardware::ExternalTemperatureSensor* dongle = dongleOf(m_shared);
    // A reading at any poll returns at once. If every poll passes with the dongle connected but no
    // reading, the wait still ends in true and value keeps what the caller put in it.
    for (int poll = 1; poll <= DonglePolls; ++poll) {
        if (dongle && dongle->getLastMeasuredTemperature(value, unit)) {
            qCritical() << "ext tempsensor ready" << poll << value << unit;
            return true;
        }
        // A missing or unplugged dongle ends the wait at once instead of using the remaining
        // polls.
        if (!dongle || !dongle->getDongleConnected()) {
            qCritical() << "ext tempsensor dongle is not plugged";
            if (pluginNeeded) {
                // A dongle its thread has not reported on yet has no record.
                KT7ErrorInfo dongleError = dongle ? dongle->lastError() : KT7ErrorInfo();
                // An empty module id or number 0 counts as no record, so the hardware module's
                // not-connected error is used instead.
                if (dongleError.moduleId().isEmpty() || dongleError.number() == 0)
                    Hardware::HardwareError().error(&dongleError, Hardware::HardwareError::ExternalSensorNotConnected);
                error = dongleError;
                errorCallback();
                qCritical() << "dongle error";
                return false;
            }
            // Unplugged is accepted when the method does not need the external extension.
            return true;
        }
        qInfo() << "ext tempsensor not ready" << poll;
        m_pause(DonglePauseMs);
    }
    return true;
}

bool RawDataRetrieval::fillScans(RunInfo& run, const QList<MethodScanList>& scans, const MethodSampleList& sample,
                                 const ImageProcessingWrapper::PeakCurveList& curves, KT7ErrorInfo& error,
                                 const MeasurementSharedData::ErrorCallback& errorCallback) const
{
    QVector<Scan>& scanRecords = run.rawData()->scans();
    for (const MethodScanList& scan : scans) {
        // scans holds the whole method's list, so scans of other samples are skipped.
        if (scan.sampleNo() != sample.sampleNo())
            continue;
        const KT7ImgProcWorkflow::IdentifiablePeakCurves* found = nullptr;
        for (const KT7ImgProcWorkflow::IdentifiablePeakCurves& roi : curves) {
            if (roi.roiId() == scan.roiId()) {
                found = &roi;
                break;
            }
        }
        // A scan numbered outside the method's scans has no place to go.
        const bool placed = scan.scanNo() >= 1 && scan.scanNo() <= scanRecords.size();
        // With sample "A" number 2, ROI "r1" and scan 5, the text reads "Raw data for scan r1 - 5
        // of sample A - 2 is not in peak list".
        if (!found || !placed) {
            m_errorTable.error(&error, MeasurementWorkflowErrorMsgTable::RawDataNotInPeakList, sample.sampleName(),
                               QString::number(sample.sampleNo()), scan.roiId(), QString::number(scan.scanNo()));
            errorCallback();
            return false;
        }
        if (found->peakCurves().empty())
            throw std::runtime_error("ROI result without a peak curve");
        // Scan numbers start at 1, hence the index scanNo - 1; the placed check keeps it within
        // the records. Only the ROI's first peak curve is stored.
        scanRecords[scan.scanNo() - 1].setData(scan.scanNo(), found->roiX(), found->roiWidth(),
                                               found->peakCurves().front().values(), scan.roiId());
    }
    return true;
}
