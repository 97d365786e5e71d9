/*
 * Writes simulated frames as numbered image files for the replaying camera. fillReplayFolder is
 * the main path: when the folder holds no image, it renders replayScenes() and checks each frame
 * with SceneSelfCheck. Only after every frame passes does it hand them to writeFrames, which names
 * them through fileName counting from 1. Failures to make the folder, encode a frame or pass a
 * self-check all surface as std::runtime_error.
 */
#include "tests/support/scenes/scenefiles.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include <opencv2/imgcodecs.hpp>

#include "tests/support/scenes/scenerenderer.h"
#include "tests/support/scenes/sceneselfcheck.h"

namespace KT7Test {

namespace fs = std::filesystem;

namespace {

const char* extension(ImageFileType type)
{
    switch (type) {
    case ImageFileType::Png: return ".png";
    case ImageFileType::Tiff: return ".tif";
    case ImageFileType::Bmp: return ".bmp";
    }
    // This is reached only for a value outside the enum, and it falls back to PNG.
    return ".png";
}

std::string lower(std::string text)
{
    // The lambda takes unsigned char so tolower never gets a negative char value.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

SceneCode code(CodeFormat format, const std::string& text, int moduleSize, double angle)
{
    SceneCode c;
    c.format = format;
    c.text = text;
    c.moduleSize = moduleSize;
    c.centre = { 330.0, 300.0 };
    c.angle = angle;
    return c;
}

} // namespace

std::string SceneFiles::fileName(int index, ImageFileType type, const std::string& prefix)
{
    char number[16];
    // Index 12 with prefix "frame" and PNG gives "frame_0012.png". Zero padding keeps name order
    // equal to frame order up to 9999.
    std::snprintf(number, sizeof number, "_%04d", index);
    return prefix + number + extension(type);
}

std::vector<std::string> SceneFiles::writeFrames(const std::string& folder, const std::vector<cv::Mat>& frames,
                                                 ImageFileType type, const std::string& prefix)
{
    std::error_code error;
    fs::create_directories(folder, error);
    if (error)
        throw std::runtime_error("SceneFiles: cannot make the folder " + folder + ": " + error.message());
    std::vector<std::string> paths;
    for (size_t i = 0; i < frames.size(); ++i) {
        // Numbering starts at 1, so frames[0] becomes "_0001".
        const std::string path = (fs::path(folder) / fileName(static_cast<int>(i) + 1, type, prefix)).string();
        bool written = false;
        try {
            // imwrite can either throw or return false, and both end in a runtime_error naming the
            // path.
            written = cv::imwrite(path, frames[i]);
        } catch (const cv::Exception& e) {
            throw std::runtime_error("SceneFiles: cannot write " + path + ": " + e.what());
        }
        if (!written)
            throw std::runtime_error("SceneFiles: cannot write " + path);
        paths.push_back(path);
    }
    return paths;
}

bool SceneFiles::holdsImages(const std::string& folder)
{
    std::error_code error;
    // A missing or unreadable folder sets error and ends the loop, so such a folder counts as
    // holding no images.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (!it->is_regular_file(error))
            continue;
        const std::string ext = lower(it->path().extension().string());
        if (ext == ".png" || ext == ".tif" || ext == ".tiff" || ext == ".bmp")
            return true;
    }
    return false;
}

std::vector<CassetteScene> SceneFiles::replayScenes()
{
    std::vector<CassetteScene> scenes;
    scenes.push_back(CassetteScene::emptyDrawer());

    // Each of scenes 1 to 4 takes its angle and test-line depth by index, and seeds 2 to 5 give
    // each scene its own seed.
    const double angles[] = { 0.0, 3.0, -1.0, -5.0 };
    const double testDepths[] = { 20.0, 6.0, 60.0, 2.0 };
    for (size_t i = 0; i < 4; ++i) {
        CassetteScene scene = CassetteScene::typical();
        scene.seed = static_cast<unsigned int>(i + 2);
        scene.cassetteAngle = angles[i];
        for (SceneLane& lane : scene.lanes)
            lane.lines[1].depth = testDepths[i];
        scenes.push_back(scene);
    }
    // Index 0 is the empty drawer, so scenes[1] keeps typical()'s code while scenes 2 to 4 get
    // their own format, module size and angle.
    scenes[2].codes = { code(CodeFormat::QrCode, "KT7-0002-LOT42", 9, 0.0) };
    scenes[3].codes = { code(CodeFormat::DataMatrix, "ABCDEFGHIJK", 10, 90.0) };
    scenes[4].codes = { code(CodeFormat::DataMatrix, "KT7-0004-LOT42", 7, 0.0) };
    scenes[4].lighting = SceneLighting::Linear;
    return scenes;
}

int SceneFiles::fillReplayFolder(const std::string& folder, ImageFileType type)
{
    // A folder that already holds images is left alone, so repeated calls neither overwrite nor
    // add frames.
    if (holdsImages(folder))
        return 0;
    std::vector<cv::Mat> frames;
    for (const CassetteScene& scene : replayScenes()) {
        SceneFrame frame = SceneRenderer::render(scene);
        const std::vector<std::string> problems = SceneSelfCheck::problems(frame);
        // Only the first problem is reported. Nothing is written in that case, since writing
        // starts only after every frame has been rendered and checked.
        if (!problems.empty())
            throw std::runtime_error("SceneFiles: a replay frame fails its self-check: " + problems.front());
        frames.push_back(frame.image);
    }
    return static_cast<int>(writeFrames(folder, frames, type).size());
}

} // namespace KT7Test
