#include "tests/support/fullpartition/fullpartition.h"

#include "tests/support/fullpartition/filenames.h"
#include "tests/support/fullpartition/powercut.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <ftw.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Room is taken by whole blocks, as a file system's is.
constexpr long long kBlock = 4096;

long long blocksFor(long long bytes)
{
    return (bytes + kBlock - 1) / kBlock * kBlock;
}

std::atomic<bool> g_active{false};
std::mutex g_mutex;
char g_folder[PATH_MAX] = {};
long long g_budget = 0;
long long g_sum = 0;
// What a new folder or link below the folder fails with; 0: it is made.
std::atomic<int> g_newNameError{0};
std::atomic<int> g_hardLinkError{0};
std::set<std::pair<dev_t, ino_t>> g_counted;

// A file with several names takes its blocks once.
int addSize(const char*, const struct stat* status, int type, struct FTW*)
{
    if (type == FTW_F && S_ISREG(status->st_mode) && g_counted.insert({status->st_dev, status->st_ino}).second)
        g_sum += blocksFor(status->st_size);
    return 0;
}

// A file open in this process that has no name (yet, as QSaveFile's
// O_TMPFILE, or any more) takes room all the same.
void addOpenFiles(const char* folder)
{
    DIR* descriptors = ::opendir("/proc/self/fd");
    if (!descriptors)
        return;
    while (const struct dirent* entry = ::readdir(descriptors)) {
        const int fd = std::atoi(entry->d_name);
        char path[PATH_MAX];
        struct stat status;
        if (entry->d_name[0] != '.' && fd != ::dirfd(descriptors) && KT7Test::FileNames::ofDescriptor(fd, path)
            && KT7Test::FileNames::isBelow(path, folder) && ::fstat(fd, &status) == 0)
            addSize(path, &status, S_ISREG(status.st_mode) ? FTW_F : FTW_D, nullptr);
    }
    ::closedir(descriptors);
}

long long bytesBelow(const char* folder)
{
    g_sum = 0;
    g_counted.clear();
    ::nftw(folder, addSize, 16, FTW_PHYS);
    addOpenFiles(folder);
    g_counted.clear();
    return g_sum;
}

// How far the file open at fd can grow towards end: all the way, or to the
// last block the room left below the folder holds (not below its own end).
long long reachable(int fd, long long end)
{
    if (!g_active.load())
        return end;
    const std::lock_guard<std::mutex> lock(g_mutex);
    struct stat status;
    if (!g_active.load() || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)
        || blocksFor(end) <= blocksFor(status.st_size))
        return end;
    char path[PATH_MAX];
    if (!KT7Test::FileNames::ofDescriptor(fd, path) || !KT7Test::FileNames::isBelow(path, g_folder))
        return end;
    const long long left = std::max(0LL, (g_budget - bytesBelow(g_folder)) / kBlock * kBlock);
    return std::min(end, blocksFor(status.st_size) + left);
}

// Where a write at the file's offset starts.
long long startOfWrite(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    struct stat status;
    const off_t at = flags >= 0 && (flags & O_APPEND) && ::fstat(fd, &status) == 0 ? status.st_size
                                                                                   : ::lseek(fd, 0, SEEK_CUR);
    return at < 0 ? 0 : static_cast<long long>(at);
}

size_t bytesOf(const struct iovec* vectors, int count)
{
    size_t bytes = 0;
    for (int i = 0; i < count; ++i)
        bytes += vectors[i].iov_len;
    return bytes;
}

template<typename Function>
Function next(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

int refuse()
{
    errno = ENOSPC;
    return -1;
}

// As a partition writes: all of it, what fits (a short write), or, with not
// a byte of room, nothing (ENOSPC).
template<typename Write>
ssize_t writeWhatFits(int fd, long long at, size_t bytes, const Write& write)
{
    const long long end = at + static_cast<long long>(bytes);
    const long long reach = reachable(fd, end);
    if (reach >= end)
        return write(bytes);
    if (reach <= at)
        return refuse();
    return write(static_cast<size_t>(reach - at));
}

// The error a new name at path (relative to folderFd) fails with, 0 where it
// is made.
int newNameError(int folderFd, const char* path, const std::atomic<int>& error)
{
    if (!g_active.load() || error.load() == 0)
        return 0;
    char real[PATH_MAX];
    return KT7Test::FileNames::resolved(folderFd, path, real) && KT7Test::FileNames::isBelow(real, g_folder)
               ? error.load()
               : 0;
}

// Makes the name, or fails with what refuses it.
template<typename Make>
int makeName(int refused, const Make& make)
{
    if (refused == 0)
        return make();
    errno = refused;
    return -1;
}

// A hard link fails with what refuses new names first, then as a file
// system without hard links.
int linkError(int folderFd, const char* path)
{
    if (const int refused = newNameError(folderFd, path, g_newNameError))
        return refused;
    return newNameError(folderFd, path, g_hardLinkError);
}

} // namespace

// The calls that make a new name; each goes on to the C library's own.
extern "C" {

int mkdir(const char* path, mode_t mode) noexcept
{
    static const auto real = next<int (*)(const char*, mode_t)>("mkdir");
    return makeName(newNameError(AT_FDCWD, path, g_newNameError), [&] { return real(path, mode); });
}

int mkdirat(int folderFd, const char* path, mode_t mode) noexcept
{
    static const auto real = next<int (*)(int, const char*, mode_t)>("mkdirat");
    return makeName(newNameError(folderFd, path, g_newNameError), [&] { return real(folderFd, path, mode); });
}

int symlink(const char* target, const char* path) noexcept
{
    static const auto real = next<int (*)(const char*, const char*)>("symlink");
    return makeName(newNameError(AT_FDCWD, path, g_newNameError), [&] { return real(target, path); });
}

int symlinkat(const char* target, int folderFd, const char* path) noexcept
{
    static const auto real = next<int (*)(const char*, int, const char*)>("symlinkat");
    return makeName(newNameError(folderFd, path, g_newNameError), [&] { return real(target, folderFd, path); });
}

int link(const char* from, const char* to) noexcept
{
    static const auto real = next<int (*)(const char*, const char*)>("link");
    return makeName(linkError(AT_FDCWD, to), [&] { return real(from, to); });
}

int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) noexcept
{
    static const auto real = next<int (*)(int, const char*, int, const char*, int)>("linkat");
    return makeName(linkError(toFolder, to), [&] { return real(fromFolder, from, toFolder, to, flags); });
}

} // extern "C"

// The calls a file grows by; each goes on to the C library's own.
extern "C" {

ssize_t write(int fd, const void* buffer, size_t bytes)
{
    static const auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
    KT7Test::PowerCut::beforeWrite(fd);
    return writeWhatFits(fd, startOfWrite(fd), bytes, [&](size_t fits) { return real(fd, buffer, fits); });
}

ssize_t writev(int fd, const struct iovec* vectors, int count)
{
    static const auto real = next<ssize_t (*)(int, const struct iovec*, int)>("writev");
    KT7Test::PowerCut::beforeWrite(fd);
    return writeWhatFits(fd, startOfWrite(fd), bytesOf(vectors, count), [&](size_t fits) {
        std::vector<struct iovec> cut(vectors, vectors + count);
        for (struct iovec& vector : cut) {
            vector.iov_len = std::min(vector.iov_len, fits);
            fits -= vector.iov_len;
        }
        return real(fd, cut.data(), count);
    });
}

ssize_t pwrite64(int fd, const void* buffer, size_t bytes, off64_t offset)
{
    static const auto real = next<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
    KT7Test::PowerCut::beforeWrite(fd);
    return writeWhatFits(fd, offset, bytes, [&](size_t fits) { return real(fd, buffer, fits, offset); });
}

ssize_t pwrite(int fd, const void* buffer, size_t bytes, off_t offset)
{
    return pwrite64(fd, buffer, bytes, offset);
}

int ftruncate64(int fd, off64_t length) noexcept
{
    static const auto real = next<int (*)(int, off64_t)>("ftruncate64");
    return reachable(fd, length) < length ? refuse() : real(fd, length);
}

int ftruncate(int fd, off_t length) noexcept
{
    return ftruncate64(fd, length);
}

int fallocate64(int fd, int mode, off64_t offset, off64_t length)
{
    static const auto real = next<int (*)(int, int, off64_t, off64_t)>("fallocate64");
    return reachable(fd, offset + length) < offset + length ? refuse() : real(fd, mode, offset, length);
}

int fallocate(int fd, int mode, off_t offset, off_t length)
{
    return fallocate64(fd, mode, offset, length);
}

int posix_fallocate64(int fd, off64_t offset, off64_t length)
{
    static const auto real = next<int (*)(int, off64_t, off64_t)>("posix_fallocate64");
    return reachable(fd, offset + length) < offset + length ? ENOSPC : real(fd, offset, length);
}

int posix_fallocate(int fd, off_t offset, off_t length)
{
    return posix_fallocate64(fd, offset, length);
}

} // extern "C"

namespace KT7Test {

FullPartition::FullPartition(const QString& folder, qint64 room)
{
    const std::lock_guard<std::mutex> lock(g_mutex);
    // Named as the open files' links name them.
    const QByteArray name = QFile::encodeName(QFileInfo(folder).canonicalFilePath());
    std::snprintf(g_folder, sizeof g_folder, "%s", name.constData());
    g_budget = ::bytesBelow(g_folder) + room;
    g_active.store(true);
}

FullPartition::~FullPartition()
{
    g_active.store(false);
    g_newNameError.store(0);
    g_hardLinkError.store(0);
}

void FullPartition::refuseNewNames(int error)
{
    g_newNameError.store(error);
}

void FullPartition::refuseHardLinks()
{
    g_hardLinkError.store(EPERM);
}

qint64 FullPartition::bytesBelow(const QString& folder)
{
    const std::lock_guard<std::mutex> lock(g_mutex);
    return ::bytesBelow(QFile::encodeName(folder).constData());
}

} // namespace KT7Test
