#ifndef KT7TEST_CHAINFIXTURE_H
#define KT7TEST_CHAINFIXTURE_H

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QDir>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <opencv2/imgcodecs.hpp>

#include "camera/camerainterfacecontroller.h"
#include "camera/dummycamerainterface.h"
#include "camera/settingscontroller.h"
#include "common/cameralock.h"
#include "common/hardwaresettings.h"
#include "common/kt7settings.h"
#include "common/settings_calibration.h"
#include "common/settings_image_processing.h"
#include "common/settingsfilepath.h"
#include "imageprocessingworkflow/commands/calculatepeakcurvecommand.h"
#include "imageprocessingworkflow/commands/captureimagecommand.h"
#include "imageprocessingworkflow/commands/findassayareacommand.h"
#include "imageprocessingworkflow/commands/findcassettecommand.h"
#include "imageprocessingworkflow/framework/pipelinecontext.h"
#include "tests/support/programlogcapture.h"
#include "tests/support/simcamera/camerabench.h"
#include "tests/support/simcamera/lightingservicecollection.h"
#include "tests/support/simcamera/scripteddrawercheck.h"
#include "tests/support/workflow/commandexchange.h"

namespace KT7Test {

// The camera bench (settings in a temporary system root, LEDs on a fake
// bus) with the replaying camera as the active camera and a drawer check
// that passes, nothing captured or found yet. Frames to replay are written
// into the camera's folder as files.
class ChainFixture
{
public:
    ChainFixture()
    {
        // The searches log every rejected contour; thousands of lines only slow the tests.
        KT7Test::setProgramLogThreshold(KT7Test::ProgramLogLevel::Info);
        m_camera.setServiceCollectionBase(&m_bench.services());
        m_camera.setDummyImageFolder(m_bench.root().path(QStringLiteral("/frames")));
        KT7ImgProcWorkflow::CameraInterfaceController::instance()->setCameraInterface(&m_camera);
        scriptDrawer({}, 0, QString());
        clearResults();
    }

    ~ChainFixture()
    {
        clearResults();
        m_drawer.reset();
        KT7ImgProcWorkflow::CameraInterfaceController::instance()->removeCameraInterface(&m_camera);
    }

    ChainFixture(const ChainFixture&) = delete;
    ChainFixture& operator=(const ChainFixture&) = delete;

    bool isValid() const { return m_bench.isValid(); }
    CameraBench& bench() { return m_bench; }
    KT7Settings& settings() { return m_bench.settings(); }
    KT7ImgProcWorkflow::DummyCameraInterface& camera() { return m_camera; }

    // The camera hands out these frames in this order, round and round.
    bool replay(const std::vector<cv::Mat>& frames, const std::string& extension = ".bmp")
    {
        const QString folder = m_bench.root().path(QStringLiteral("/frames"));
        QDir(folder).removeRecursively();
        if (!QDir().mkpath(folder))
            return false;
        for (size_t i = 0; i < frames.size(); ++i) {
            const std::string path = QStringLiteral("%1/frame_%2").arg(folder).arg(i, 4, 10, QLatin1Char('0')).toStdString()
                + extension;
            if (!cv::imwrite(path, frames[i]))
                return false;
        }
        m_camera.readDummyImages();
        return true;
    }

    // The drawer check fails on the listed checks (from 1) with code and message.
    ScriptedDrawerCheck& scriptDrawer(std::set<int> failingCalls, int errorCode, const QString& errorMessage)
    {
        m_drawer.reset();
        m_drawer = std::make_unique<ScriptedDrawerCheck>(std::move(failingCalls), errorCode, errorMessage);
        return *m_drawer;
    }

    // Writes an image-processing key of the system settings and reloads them.
    void setImageProcessingValue(const QString& key, const QVariant& value)
    {
        QSettings file(settings().settingsFilePath()->filePathSystem(), QSettings::IniFormat);
        file.setValue(key, value);
        file.sync();
        settings().hardwareSettings()->settingsImageProcessing()->reloadSettings();
    }

    // Captures a frame whose found cassette (no smoothing, no frame cut off)
    // is exactly the given 8-bit image, which must be clearly brighter than
    // black; false when the chain does not give exactly it.
    bool findCassetteShowing(const cv::Mat& content)
    {
        setImageProcessingValue(QStringLiteral("Measurement/XYMedianSmoothingOverNeighborPixel"), 0);
        // The search measures between the outline's pixel centres, so the
        // drawn body is one pixel wider and taller than what is cut out.
        cv::Mat frame(1944, 2592, CV_8UC1, cv::Scalar(0));
        const cv::Point corner(300, 200);
        frame(cv::Rect(corner, content.size() + cv::Size(1, 1))).setTo(150);
        content.copyTo(frame(cv::Rect(corner + cv::Point(1, 1), content.size())));
        if (!replay({frame}))
            return false;
        KT7ImgProcWorkflow::CaptureImageCommand capture;
        KT7ImgProcWorkflow::FindCassetteCommand find(content.cols, content.rows, 0.05f);
        if (!capture.execute(pipeline()) || !find.execute(pipeline()))
            return false;
        const cv::Mat cassette = KT7ImgProcWorkflow::FindCassetteCommand::cassette(pipeline());
        return cassette.size() == content.size() && cv::norm(cassette, content, cv::NORM_INF) == 0.0;
    }

    // The pipeline the commands run on: the studio exchanges' own, so that a
    // test may mix direct commands and messages.
    static KT7ImgProcWorkflow::PipelineContext& pipeline() { return studioPipeline(); }

    static void clearResults()
    {
        const Kt7Util::CameraLock lock;
        pipeline().clear();
    }

private:
    CameraBench m_bench;
    KT7ImgProcWorkflow::DummyCameraInterface m_camera;
    std::unique_ptr<ScriptedDrawerCheck> m_drawer;
};

} // namespace KT7Test

#endif // KT7TEST_CHAINFIXTURE_H
