#include "tests/support/fullpartition/filenames.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <libgen.h>
#include <unistd.h>

namespace KT7Test {

bool FileNames::ofDescriptor(int fd, char (&path)[PATH_MAX])
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    // One byte is kept for the closing null, which readlink does not write; a result of 0 or -1
    // counts as no name.
    const ssize_t size = ::readlink(link, path, sizeof path - 1);
    if (size <= 0)
        return false;
    path[size] = '\0';
    return true;
}

bool FileNames::resolved(int folderFd, const char* path, char (&real)[PATH_MAX])
{
    char whole[PATH_MAX];
    // Absolute paths and paths relative to the working folder are taken as given; realpath
    // resolves the relative ones below.
    if (path[0] == '/' || folderFd == AT_FDCWD) {
        std::snprintf(whole, sizeof whole, "%s", path);
    } else {
        char folder[PATH_MAX];
        if (!ofDescriptor(folderFd, folder))
            return false;
        const int size = std::snprintf(whole, sizeof whole, "%s/%s", folder, path);
        if (size < 0 || size >= PATH_MAX)
            return false;
    }
    char folder[PATH_MAX];
    char name[PATH_MAX];
    // dirname and basename may change their argument, so each gets a copy of its own.
    std::snprintf(folder, sizeof folder, "%s", whole);
    std::snprintf(name, sizeof name, "%s", whole);
    char resolvedFolder[PATH_MAX];
    if (!::realpath(::dirname(folder), resolvedFolder))
        return false;
    // The root folder gives an empty prefix, so "/" and "x" join as "/x" rather than "//x".
    const int size = std::snprintf(real, PATH_MAX, "%s/%s", std::strcmp(resolvedFolder, "/") == 0 ? "" : resolvedFolder,
                                   ::basename(name));
    return size > 0 && size < PATH_MAX;
}

bool FileNames::isBelow(const char* path, const char* folder)
{
    const size_t folderSize = std::strlen(folder);
    // The byte after the prefix must be '/', so "/tmp/ab" is not below "/tmp/a", and a folder is
    // not below itself.
    return folderSize > 0 && std::strncmp(path, folder, folderSize) == 0 && path[folderSize] == '/';
}

} // namespace KT7Test
