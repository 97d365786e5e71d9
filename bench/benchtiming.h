#ifndef KT7BENCH_BENCHTIMING_H
#define KT7BENCH_BENCHTIMING_H

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace KT7Bench {

// Median of the run times of a step in milliseconds.
inline double medianMs(int rounds, const std::function<void()>& step)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        step();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    return times[times.size() / 2];
}

// The CPU time the process has used so far in milliseconds, every thread counted.
inline double processCpuMs()
{
    timespec time{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
    return time.tv_sec * 1e3 + time.tv_nsec / 1e6;
}

// The CPU time of one run of a step in milliseconds, every thread of the process counted: on one
// core, its time less what other processes took of that core.
inline double cpuMs(const std::function<void()>& step)
{
    const double start = processCpuMs();
    step();
    return processCpuMs() - start;
}

// The minor page faults of the process so far, every thread counted: pages
// it touched first (fresh or given back to the system and taken again).
inline long processMinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// The time below which the given fraction of the times lie.
inline double percentileMs(std::vector<double> times, double fraction)
{
    const size_t index = std::min(times.size() - 1, static_cast<size_t>(fraction * times.size()));
    std::nth_element(times.begin(), times.begin() + index, times.end());
    return times[index];
}

} // namespace KT7Bench

#endif // KT7BENCH_BENCHTIMING_H
