#ifndef KT7TEST_POWERCUT_H
#define KT7TEST_POWERCUT_H

#include <QString>

#include <functional>

namespace KT7Test {

// Runs a part of a test as a process of its own that the power may leave at
// a chosen moment: the part runs in a child process, and the n-th write into
// a file, or the n-th rename onto a name, ends that process before it is
// done. What was done before stays on disk, nothing after is done, as after
// a power cut at that moment; the test then goes on in its own process with
// what is left, as the next start would.
class PowerCut
{
public:
    enum class At { Write, Rename };
    enum class Outcome {
        // The part came to its end: the moment never came.
        Ended,
        // Ended at the moment.
        Cut,
        // The child could not be started or ended otherwise.
        Failed,
    };
    // path: the file written into (At::Write) or the name renamed onto
    // (At::Rename); a link on the way to its folder is resolved.
    static Outcome run(At at, const QString& path, int nth, const std::function<void()>& part);

    // Called by this library's write functions before each write.
    static void beforeWrite(int fd);
};

} // namespace KT7Test

#endif // KT7TEST_POWERCUT_H
