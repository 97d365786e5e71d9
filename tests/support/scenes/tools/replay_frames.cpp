// Fills the file-replaying camera's folder with generated cassette frames
// when it holds no image yet: replay-frames <folder> [png|tiff|bmp]
#include <cstring>
#include <iostream>

#include "tests/support/scenes/scenefiles.h"

// Exit codes: 2 for a usage error, 1 when writing fails, 0 on success, including when nothing
// needed writing.
int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: " << argv[0] << " <folder> [png|tiff|bmp]\n";
        return 2;
    }
    // PNG is the default; a third argument must be exactly one of the three lowercase names, or
    // the run stops with code 2 before the folder is touched.
    KT7Test::ImageFileType type = KT7Test::ImageFileType::Png;
    if (argc == 3) {
        if (std::strcmp(argv[2], "tiff") == 0)
            type = KT7Test::ImageFileType::Tiff;
        else if (std::strcmp(argv[2], "bmp") == 0)
            type = KT7Test::ImageFileType::Bmp;
        else if (std::strcmp(argv[2], "png") != 0) {
            std::cerr << "unknown image type " << argv[2] << " (png, tiff or bmp)\n";
            return 2;
        }
    }
    try {
        // A return of 0 means the folder already held images and is reported as a normal outcome;
        // any std::exception from writing becomes exit code 1.
        const int written = KT7Test::SceneFiles::fillReplayFolder(argv[1], type);
        if (written == 0)
            std::cout << "The replay folder " << argv[1] << " holds images already.\n";
        else
            std::cout << "Wrote " << written << " generated frames into " << argv[1] << ".\n";
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    return 0;
}
