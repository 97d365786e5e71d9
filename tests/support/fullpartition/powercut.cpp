#include "tests/support/fullpartition/powercut.h"

#include "tests/support/fullpartition/filenames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The child's exit status at the moment of the cut.
constexpr int kCutStatus = 86;

// Set in the child only, before the part runs.
bool g_armed = false;
KT7Test::PowerCut::At g_at = KT7Test::PowerCut::At::Write;
char g_path[PATH_MAX] = {};
int g_left = 0;

// Ends the child when this is the moment.
void count(KT7Test::PowerCut::At at, const char* path)
{
    char real[PATH_MAX];
    if (!g_armed || at != g_at || !KT7Test::FileNames::resolved(AT_FDCWD, path, real) || std::strcmp(real, g_path) != 0)
        return;
    if (--g_left == 0)
        ::_exit(kCutStatus);
}

template<typename Function>
Function next(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

} // namespace

// The calls a name is replaced by; each goes on to the C library's own.
extern "C" {

int rename(const char* from, const char* to) noexcept
{
    static const auto real = next<int (*)(const char*, const char*)>("rename");
    count(KT7Test::PowerCut::At::Rename, to);
    return real(from, to);
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to) noexcept
{
    static const auto real = next<int (*)(int, const char*, int, const char*)>("renameat");
    // A name relative to another folder than the working one is not followed.
    if (toFolder == AT_FDCWD || to[0] == '/')
        count(KT7Test::PowerCut::At::Rename, to);
    return real(fromFolder, from, toFolder, to);
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags) noexcept
{
    static const auto real = next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    // A name relative to another folder than the working one is not followed.
    if (toFolder == AT_FDCWD || to[0] == '/')
        count(KT7Test::PowerCut::At::Rename, to);
    return real(fromFolder, from, toFolder, to, flags);
}

} // extern "C"

namespace KT7Test {

PowerCut::Outcome PowerCut::run(At at, const QString& path, int nth, const std::function<void()>& part)
{
    // The folders not there yet, as a step would make them.
    QString existing = QFileInfo(path).absolutePath();
    QString rest = QFileInfo(path).fileName();
    while (!QFileInfo::exists(existing) && QFileInfo(existing).path() != existing) {
        rest = QFileInfo(existing).fileName() + QLatin1Char('/') + rest;
        existing = QFileInfo(existing).path();
    }
    const QByteArray real = QFile::encodeName(QDir(QFileInfo(existing).canonicalFilePath()).filePath(rest));
    if (nth < 1 || QFileInfo(existing).canonicalFilePath().isEmpty() || real.size() >= PATH_MAX)
        return Outcome::Failed;
    // Nothing buffered for the test's output is written twice.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return Outcome::Failed;
    if (child == 0) {
        std::snprintf(g_path, sizeof g_path, "%s", real.constData());
        g_at = at;
        g_left = nth;
        g_armed = true;
        part();
        ::_exit(0);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return Outcome::Failed;
    }
    if (!WIFEXITED(status))
        return Outcome::Failed;
    return WEXITSTATUS(status) == 0 ? Outcome::Ended : WEXITSTATUS(status) == kCutStatus ? Outcome::Cut : Outcome::Failed;
}

void PowerCut::beforeWrite(int fd)
{
    if (!g_armed || g_at != At::Write)
        return;
    char path[PATH_MAX];
    if (FileNames::ofDescriptor(fd, path))
        count(At::Write, path);
}

} // namespace KT7Test
