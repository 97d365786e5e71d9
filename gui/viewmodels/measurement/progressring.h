#ifndef PROGRESSRING_H
#define PROGRESSRING_H

// The animation of the full progress ring of the waiting screens: one step
// per second, 10, 20, ..., 100, 110, then 0 and round again. It shows that
// something runs, not how far it is.
class ProgressRing
{
public:
    static constexpr int IntervalMs = 1000;
    static int next(int percent) { return percent > 100 ? 0 : percent + 10; }
};

#endif // PROGRESSRING_H
