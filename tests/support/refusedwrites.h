#ifndef KT7TEST_REFUSEDWRITES_H
#define KT7TEST_REFUSEDWRITES_H

#include <sys/resource.h>

namespace KT7Test {

// While it lives, no byte can be written to any file of this process, as on
// a full or failing disk. Unlike a read-only mode this holds for root too,
// which the tests run as. Reading and creating empty files still work; pipes
// (the test output under CTest) are not affected. With a room, a file takes
// that many bytes and a longer write stops short there, as on a nearly full
// stick.
class RefusedWrites
{
public:
    // allowedBytes: files may still grow up to this size, so that a write
    // across it is cut short, as on a disk that fills up midway.
    explicit RefusedWrites(rlim_t allowedBytes = 0);
    ~RefusedWrites();
    RefusedWrites(const RefusedWrites&) = delete;
    RefusedWrites& operator=(const RefusedWrites&) = delete;

    bool isValid() const;

private:
    rlimit m_previousLimit;
    void (*m_previousHandler)(int);
    bool m_valid;
};

} // namespace KT7Test

#endif // KT7TEST_REFUSEDWRITES_H
