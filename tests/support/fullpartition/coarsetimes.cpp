#include "tests/support/fullpartition/coarsetimes.h"

#include "tests/support/fullpartition/filenames.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <climits>
#include <cstdio>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// The second every file written while the times are coarse reads as: long
// before any test runs, so that a time set later by a program (the second
// after, and on) tells itself apart from a time the clock stamped.
constexpr time_t kStanding = 1000000000;
constexpr time_t kSetTimes = kStanding + 24 * 3600;

std::atomic<bool> g_active{false};
char g_folder[PATH_MAX] = {};

template<typename Function>
Function next(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

bool isCoarse(int folderFd, const char* path)
{
    char real[PATH_MAX];
    return g_active.load() && path && KT7Test::FileNames::resolved(folderFd, path, real)
           && KT7Test::FileNames::isBelow(real, g_folder);
}

bool isCoarse(int fd)
{
    char path[PATH_MAX];
    return g_active.load() && KT7Test::FileNames::ofDescriptor(fd, path)
           && KT7Test::FileNames::isBelow(path, g_folder);
}

// A time the clock stamped reads as the standing second, a set one to the second.
template<typename Time>
void coarsen(Time& time)
{
    if (time.tv_sec >= kSetTimes)
        time.tv_sec = kStanding;
    time.tv_nsec = 0;
}

// struct stat and struct stat64 are one on this platform.
template<typename Status>
int coarsened(int result, bool coarse, Status* status)
{
    static_assert(sizeof(Status) == sizeof(struct stat), "one layout");
    if (result == 0 && coarse)
        coarsen(reinterpret_cast<struct stat*>(status)->st_mtim);
    return result;
}

// The times a program sets, kept to the second; "now" is the clock's.
const struct timespec* kept(const struct timespec* times, struct timespec (&copy)[2])
{
    if (!times)
        return times;
    for (int i = 0; i < 2; ++i) {
        copy[i] = times[i];
        if (copy[i].tv_nsec != UTIME_NOW && copy[i].tv_nsec != UTIME_OMIT)
            copy[i].tv_nsec = 0;
    }
    return copy;
}

} // namespace

// The calls a file's times are read and set by; each goes on to the C library's own.
extern "C" {

int statx(int folderFd, const char* path, int flags, unsigned int mask, struct statx* status)
{
    static const auto real = next<int (*)(int, const char*, int, unsigned int, struct statx*)>("statx");
    const int result = real(folderFd, path, flags, mask, status);
    const bool coarse = (flags & AT_EMPTY_PATH) && path[0] == '\0' ? isCoarse(folderFd) : isCoarse(folderFd, path);
    if (result == 0 && coarse)
        coarsen(status->stx_mtime);
    return result;
}

int stat64(const char* path, struct stat64* status)
{
    static const auto real = next<int (*)(const char*, struct stat64*)>("stat64");
    return coarsened(real(path, status), isCoarse(AT_FDCWD, path), status);
}

int stat(const char* path, struct stat* status)
{
    static const auto real = next<int (*)(const char*, struct stat*)>("stat");
    return coarsened(real(path, status), isCoarse(AT_FDCWD, path), status);
}

int lstat64(const char* path, struct stat64* status)
{
    static const auto real = next<int (*)(const char*, struct stat64*)>("lstat64");
    return coarsened(real(path, status), isCoarse(AT_FDCWD, path), status);
}

int lstat(const char* path, struct stat* status)
{
    static const auto real = next<int (*)(const char*, struct stat*)>("lstat");
    return coarsened(real(path, status), isCoarse(AT_FDCWD, path), status);
}

int fstat64(int fd, struct stat64* status)
{
    static const auto real = next<int (*)(int, struct stat64*)>("fstat64");
    return coarsened(real(fd, status), isCoarse(fd), status);
}

int fstat(int fd, struct stat* status)
{
    static const auto real = next<int (*)(int, struct stat*)>("fstat");
    return coarsened(real(fd, status), isCoarse(fd), status);
}

int fstatat64(int folderFd, const char* path, struct stat64* status, int flags)
{
    static const auto real = next<int (*)(int, const char*, struct stat64*, int)>("fstatat64");
    return coarsened(real(folderFd, path, status, flags), isCoarse(folderFd, path), status);
}

int fstatat(int folderFd, const char* path, struct stat* status, int flags)
{
    static const auto real = next<int (*)(int, const char*, struct stat*, int)>("fstatat");
    return coarsened(real(folderFd, path, status, flags), isCoarse(folderFd, path), status);
}

int futimens(int fd, const struct timespec times[2])
{
    static const auto real = next<int (*)(int, const struct timespec*)>("futimens");
    struct timespec copy[2];
    return real(fd, isCoarse(fd) ? kept(times, copy) : times);
}

int utimensat(int folderFd, const char* path, const struct timespec times[2], int flags)
{
    static const auto real = next<int (*)(int, const char*, const struct timespec*, int)>("utimensat");
    struct timespec copy[2];
    return real(folderFd, path, isCoarse(folderFd, path) ? kept(times, copy) : times, flags);
}

} // extern "C"

namespace KT7Test {

CoarseTimes::CoarseTimes(const QString& folder)
{
    // Named as the open files' links name them.
    const QByteArray name = QFile::encodeName(QFileInfo(folder).canonicalFilePath());
    std::snprintf(g_folder, sizeof g_folder, "%s", name.constData());
    g_active.store(true);
}

CoarseTimes::~CoarseTimes()
{
    g_active.store(false);
}

QDateTime CoarseTimes::standingTime()
{
    return QDateTime::fromSecsSinceEpoch(kStanding);
}

} // namespace KT7Test
