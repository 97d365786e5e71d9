#include "tests/support/fullpartition/fullpartition.h"

#include "tests/support/fullpartition/powercut.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <ftw.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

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

int addSize(const char*, const struct stat* status, int type, struct FTW*)
{
    if (type == FTW_F && S_ISREG(status->st_mode))
        g_sum += blocksFor(status->st_size);
    return 0;
}

long long bytesBelow(const char* folder)
{
    g_sum = 0;
    ::nftw(folder, addSize, 16, FTW_PHYS);
    return g_sum;
}

// True when growing the file open at fd to end bytes would need more room
// than is left below the folder.
bool refused(int fd, long long end)
{
    if (!g_active.load())
        return false;
    const std::lock_guard<std::mutex> lock(g_mutex);
    struct stat status;
    if (!g_active.load() || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)
        || blocksFor(end) <= blocksFor(status.st_size))
        return false;
    char link[64];
    char path[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t size = ::readlink(link, path, sizeof path - 1);
    if (size <= 0)
        return false;
    path[size] = '\0';
    const size_t folderSize = std::strlen(g_folder);
    if (std::strncmp(path, g_folder, folderSize) != 0 || path[folderSize] != '/')
        return false;
    return bytesBelow(g_folder) + blocksFor(end) - blocksFor(status.st_size) > g_budget;
}

// The end a write at the file's offset reaches.
long long endOfWrite(int fd, size_t bytes)
{
    const int flags = ::fcntl(fd, F_GETFL);
    struct stat status;
    const off_t at = flags >= 0 && (flags & O_APPEND) && ::fstat(fd, &status) == 0 ? status.st_size
                                                                                   : ::lseek(fd, 0, SEEK_CUR);
    return at < 0 ? 0 : static_cast<long long>(at) + static_cast<long long>(bytes);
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

} // namespace

// The calls a file grows by; each goes on to the C library's own.
extern "C" {

ssize_t write(int fd, const void* buffer, size_t bytes)
{
    static const auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
    KT7Test::PowerCut::beforeWrite(fd);
    return refused(fd, endOfWrite(fd, bytes)) ? refuse() : real(fd, buffer, bytes);
}

ssize_t writev(int fd, const struct iovec* vectors, int count)
{
    static const auto real = next<ssize_t (*)(int, const struct iovec*, int)>("writev");
    KT7Test::PowerCut::beforeWrite(fd);
    return refused(fd, endOfWrite(fd, bytesOf(vectors, count))) ? refuse() : real(fd, vectors, count);
}

ssize_t pwrite64(int fd, const void* buffer, size_t bytes, off64_t offset)
{
    static const auto real = next<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
    KT7Test::PowerCut::beforeWrite(fd);
    return refused(fd, offset + static_cast<long long>(bytes)) ? refuse() : real(fd, buffer, bytes, offset);
}

ssize_t pwrite(int fd, const void* buffer, size_t bytes, off_t offset)
{
    return pwrite64(fd, buffer, bytes, offset);
}

int ftruncate64(int fd, off64_t length) noexcept
{
    static const auto real = next<int (*)(int, off64_t)>("ftruncate64");
    return refused(fd, length) ? refuse() : real(fd, length);
}

int ftruncate(int fd, off_t length) noexcept
{
    return ftruncate64(fd, length);
}

int fallocate64(int fd, int mode, off64_t offset, off64_t length)
{
    static const auto real = next<int (*)(int, int, off64_t, off64_t)>("fallocate64");
    return refused(fd, offset + length) ? refuse() : real(fd, mode, offset, length);
}

int fallocate(int fd, int mode, off_t offset, off_t length)
{
    return fallocate64(fd, mode, offset, length);
}

int posix_fallocate64(int fd, off64_t offset, off64_t length)
{
    static const auto real = next<int (*)(int, off64_t, off64_t)>("posix_fallocate64");
    return refused(fd, offset + length) ? ENOSPC : real(fd, offset, length);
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
}

qint64 FullPartition::bytesBelow(const QString& folder)
{
    const std::lock_guard<std::mutex> lock(g_mutex);
    return ::bytesBelow(QFile::encodeName(folder).constData());
}

} // namespace KT7Test
