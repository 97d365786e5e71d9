#ifndef GUARDED_H
#define GUARDED_H

#include <mutex>
#include <utility>

namespace Kt7Util {

// A value that one thread may set while another reads it (a path property
// written by a remote command while the worker reads its file): every access
// takes a copy under a mutex, so no reader sees half of an assignment.
template<typename T>
class Guarded
{
public:
    Guarded() = default;
    explicit Guarded(T value)
        : m_value(std::move(value))
    {
    }
    Guarded(const Guarded&) = delete;
    Guarded& operator=(const Guarded&) = delete;

    T get() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_value;
    }

    void set(T value)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_value = std::move(value);
    }

private:
    mutable std::mutex m_mutex;
    T m_value{};
};

} // namespace Kt7Util

#endif // GUARDED_H
