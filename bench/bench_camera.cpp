// Time of the camera path on a PC, on one core: one frame of the replaying
// camera (a generated 2592 x 1944 PNG read from a folder), and writing and
// reading a flat-field matrix of the full sensor.
#include <cstdio>

#include <QTemporaryDir>
#include <boost/log/core.hpp>
#include <boost/log/expressions.hpp>
#include <boost/log/trivial.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>

#include "bench/benchtiming.h"
#include "camera/dummycamerainterface.h"
#include "camera/matrixfile.h"
#include "tests/support/scenes/scenerenderer.h"

using namespace KT7ImgProcWorkflow;
using KT7Bench::medianMs;

int main()
{
    cv::setNumThreads(1);
    boost::log::core::get()->set_filter(boost::log::trivial::severity >= boost::log::trivial::warning);

    QTemporaryDir dir;
    const cv::Mat frame = KT7Test::SceneRenderer::render(KT7Test::CassetteScene::typical()).image;
    for (const char* name : {"a.png", "b.png", "c.png"})
        cv::imwrite(dir.filePath(QString::fromLatin1(name)).toStdString(), frame);
    DummyCameraInterface camera;
    camera.setDummyImageFolder(dir.path());
    bool ok = true;
    const double replay = medianMs(15, [&] { ok = ok && !camera.getImageCapture(Global::Green).empty(); });

    const QString path = dir.filePath(QStringLiteral("Green_GenericFlatfieldCorrectedMatrix.mat"));
    const cv::Mat matrix(1944, 2592, CV_32FC1, cv::Scalar(1.0f));
    const double save = medianMs(7, [&] { ok = ok && MatrixFile::saveWithMetadata(path, matrix); });
    cv::Mat loaded;
    const double load = medianMs(7, [&] { ok = ok && MatrixFile::loadWithMetadata(path, loaded); });

    std::printf("replayed frame (PNG, 2592 x 1944):     %8.2f ms\n", replay);
    std::printf("flat-field matrix write (20.2 MB):     %8.2f ms\n", save);
    std::printf("flat-field matrix read:                %8.2f ms\n", load);
    return ok ? 0 : 1;
}
