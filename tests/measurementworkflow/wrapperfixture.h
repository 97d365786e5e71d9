#ifndef KT7TEST_WRAPPERFIXTURE_H
#define KT7TEST_WRAPPERFIXTURE_H

#include <QByteArray>
#include <QString>
#include <QtTest>

#include <memory>

#include <opencv2/imgcodecs.hpp>

#include "common/hardwaresettings.h"
#include "common/kt7errorinfo.h"
#include "common/kt7settings.h"
#include "common/settings_image_processing.h"
#include "measurementworkflow/imageprocessingwrapper.h"
#include "simulation/cassettescene.h"
#include "tests/support/simcamera/camerabench.h"
#include "tests/support/workflow/scriptedcommand.h"

namespace KT7Test {

const QStringList kBothLanes {QStringLiteral("Lane1"), QStringLiteral("Lane2")};

// The worker's stop poll and error callback over real shared data, with the
// callbacks counted.
struct Step
{
    Step() { data.setIpwStopper(wrapper.getIpwStopper()); }

    ImageProcessingWrapper::StopPoll poll()
    {
        return [this] { return data.getStopMeasurement(); };
    }
    ImageProcessingWrapper::ErrorCallback callback()
    {
        return [this] {
            ++callbacks;
            data.setMeasurementError();
        };
    }

    ImageProcessingWrapper wrapper;
    MeasurementSharedData data;
    int callbacks = 0;
};

// The instrument as it is set up in the field: captures check the drawer.
inline void checkDrawer(KT7Test::CameraBench& bench)
{
    bench.settings().hardwareSettings()->settingsImageProcessing()->enableDrawerDetection(true);
}

// The drawer not home: its disc is out of view, the reference patches are not.
inline Simulation::CassetteScene drawerNotHome()
{
    Simulation::CassetteScene scene = Simulation::CassetteScene::instrument();
    scene.drawDisc = false;
    return scene;
}

inline KT7ErrorInfo earlierError()
{
    return KT7ErrorInfo(QStringLiteral("earlier"), 77, QStringLiteral("before the call"));
}

inline void compareError(const KT7ErrorInfo& actual, const QString& moduleId, int number, const QString& text = QString())
{
    QCOMPARE(actual.moduleId(), moduleId);
    QCOMPARE(actual.number(), number);
    if (!text.isNull())
        QCOMPARE(actual.text(), text);
}

inline QString ipmText(const QByteArray& document)
{
    return QString::fromUtf8(document);
}

inline cv::Size decodedSize(const QByteArray& png)
{
    if (png.isEmpty())
        return cv::Size();
    const cv::Mat image = cv::imdecode(std::vector<uchar>(png.begin(), png.end()), cv::IMREAD_UNCHANGED);
    return image.type() == CV_8UC1 ? image.size() : cv::Size();
}

// A scripted command as the request describes it.
inline std::unique_ptr<ScriptedCommand> scripted(KT7ImgProcWorkflow::CommandTypes tag, const QString& action, int code,
                                                   const QString& message = QStringLiteral("scripted"))
{
    auto command = std::make_unique<ScriptedCommand>(tag);
    command->fromJson(QJsonObject{{"V", "1.0.0"}, {"Do", action}, {"Code", code}, {"Message", message}});
    return command;
}

// A stop poll over the shared data that stores stop in the measurement
// flag once it has been read "after" times (0: before the first read).
inline ImageProcessingWrapper::StopPoll stopAfter(Step& step, int after, MeasurementSharedData::ProcessStepExit stop)
{
    auto reads = std::make_shared<int>(0);
    if (after == 0)
        step.data.setStopMeasurement(stop);
    return [&step, reads, after, stop] {
        const MeasurementSharedData::ProcessStepExit value = step.data.getStopMeasurement();
        if (++*reads == after)
            step.data.setStopMeasurement(stop);
        return value;
    };
}

} // namespace KT7Test

#endif // KT7TEST_WRAPPERFIXTURE_H
