#ifndef KT7TEST_SCENEFILES_H
#define KT7TEST_SCENEFILES_H

#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "tests/support/scenes/cassettescene.h"

namespace KT7Test {

enum class ImageFileType { Png, Tiff, Bmp };

// Frames as files for the file-replaying camera, which hands them out in
// name order: "frame_0001.png", "frame_0002.png", ...
class SceneFiles
{
public:
    static std::string fileName(int index, ImageFileType type, const std::string& prefix = "frame");
    // Writes the frames into the folder (made when missing) and returns their
    // paths; throws std::runtime_error when a file cannot be written.
    static std::vector<std::string> writeFrames(const std::string& folder, const std::vector<cv::Mat>& frames,
                                                ImageFileType type, const std::string& prefix = "frame");
    // True when the folder holds a file the replaying camera would take
    // (.png, .tif, .tiff, .bmp in any letter case).
    static bool holdsImages(const std::string& folder);

    // A short measurement's worth of scenes: an empty drawer, then cassettes
    // at several angles with DataMatrix and QR codes and lines of several depths.
    static std::vector<CassetteScene> replayScenes();
    // Renders, self-checks and writes replayScenes() when the folder holds no
    // image yet. Returns the number of files written (0 for a filled folder);
    // throws std::runtime_error when a frame fails its self-check or a write fails.
    static int fillReplayFolder(const std::string& folder, ImageFileType type = ImageFileType::Png);
};

} // namespace KT7Test

#endif // KT7TEST_SCENEFILES_H
