#ifndef KT7BENCH_BENCHSCREEN_H
#define KT7BENCH_BENCHSCREEN_H

#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <vector>

// For the benchmarks that show screens: they run on a private Xvfb with the
// software renderer, as the screen tests do. Needs KT7_SOURCE_DIR.
namespace KT7Bench {

constexpr char kOnDisplay[] = "KT7_BENCH_ON_DISPLAY";

// Whether this program was started again on its private display.
inline bool onPrivateDisplay()
{
    return std::getenv(kOnDisplay) != nullptr;
}

// Starts this program again on a private Xvfb; returns only when that fails.
inline int runOnPrivateDisplay(int argc, char** argv)
{
    char self[PATH_MAX];
    if (!realpath("/proc/self/exe", self)) {
        std::perror(argv[0]);
        return 1;
    }
    setenv(kOnDisplay, "1", 1);
    static char script[] = KT7_SOURCE_DIR "/tests/support/display/run-on-display";
    std::vector<char*> arguments{script, self};
    for (int i = 1; i < argc; ++i)
        arguments.push_back(argv[i]);
    arguments.push_back(nullptr);
    execv(script, arguments.data());
    std::perror("run-on-display");
    return 1;
}

// The device layers' dumps on standard output would mix with the figures:
// it goes to /dev/null; returns a descriptor of the real one.
inline int silenceStandardOutput()
{
    std::cout.flush();
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    return saved;
}

inline void restoreStandardOutput(int saved)
{
    std::cout.flush();
    std::fflush(stdout);
    if (saved >= 0) {
        dup2(saved, STDOUT_FILENO);
        close(saved);
    }
}

} // namespace KT7Bench

#endif // KT7BENCH_BENCHSCREEN_H
