#ifndef KT7TEST_FILENAMES_H
#define KT7TEST_FILENAMES_H

#include <climits>

namespace KT7Test {

// Names of files as this library's stand-ins of the C library's calls see
// them: by descriptor, by a path relative to a folder, or with links on the
// way. Nothing here allocates, so the stand-ins may run anywhere.
class FileNames
{
public:
    // The path of the file open at fd; false when it has none.
    static bool ofDescriptor(int fd, char (&path)[PATH_MAX]);
    // The path at, relative to the folder open at folderFd (AT_FDCWD: the
    // working folder), with the links to its folder resolved; false when
    // that folder is not there.
    static bool resolved(int folderFd, const char* path, char (&real)[PATH_MAX]);
    // True when path lies below folder; both resolved.
    static bool isBelow(const char* path, const char* folder);
};

} // namespace KT7Test

#endif // KT7TEST_FILENAMES_H
