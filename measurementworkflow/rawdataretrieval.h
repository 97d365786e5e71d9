#ifndef RAWDATARETRIEVAL_H
#define RAWDATARETRIEVAL_H

#include <functional>

#include <QList>
#include <QString>

#include "common/kt7errorinfo.h"
#include "measurementworkflow/imageprocessingwrapper.h"
#include "measurementworkflow/measurementshareddata.h"
#include "measurementworkflow/measurementworkflowerrormsgtable.h"

class MethodSampleList;
class MethodScanList;
class RunInfo;

// One sample of a run into raw data: the climate readings, the optional
// dongle reading, the image and the curve of each of the sample's scans.
class RawDataRetrieval
{
public:
    using Pause = std::function<void(int milliseconds)>;
    using Warning = std::function<void()>;

    static constexpr double NoTemperature = -303.0;
    static constexpr double NoHumidity = -3.0;
    static constexpr double NoExternalTemperature = -300.0;
    static constexpr int DonglePolls = 10;
    static constexpr int DonglePauseMs = 250;

    RawDataRetrieval(MeasurementSharedData& shared, ImageProcessingWrapper& wrapper);

    void setPause(Pause pause) { m_pause = std::move(pause); }

    // Fills the run's raw data; on failure error holds why. A warning the
    // image processing let pass is handed to warning. Throws when the image
    // processing gives no curve where one must be.
    bool retrieve(RunInfo& run, const QList<MethodScanList>& scans, const MethodSampleList& sample,
                  KT7ErrorInfo& error, const MeasurementSharedData::StopPoll& stopPoll,
                  const MeasurementSharedData::ErrorCallback& errorCallback, const Warning& warning);

private:
    struct Climate
    {
        double board = NoTemperature;
        double ambient = NoTemperature;
        double humidity = NoHumidity;
    };

    bool externalOption() const;
    Climate readClimate(KT7ErrorInfo& error, const MeasurementSharedData::ErrorCallback& errorCallback) const;
    // False only when a missing dongle fails the sample.
    bool readDongle(double& value, QString& unit, bool pluginNeeded, KT7ErrorInfo& error,
                    const MeasurementSharedData::ErrorCallback& errorCallback) const;
    bool fillScans(RunInfo& run, const QList<MethodScanList>& scans, const MethodSampleList& sample,
                   const ImageProcessingWrapper::PeakCurveList& curves, KT7ErrorInfo& error,
                   const MeasurementSharedData::ErrorCallback& errorCallback) const;

    MeasurementSharedData& m_shared;
    ImageProcessingWrapper& m_wrapper;
    MeasurementWorkflowErrorMsgTable m_errorTable;
    Pause m_pause;
};

#endif // RAWDATARETRIEVAL_H
