#ifndef STAGEDCOLORVALUES_H
#define STAGEDCOLORVALUES_H

#include <array>
#include <cstddef>

#include "common/global.h"

// One value per LED colour, twice: the stored value (as last read from or
// written to the colour's permanent key) and the temporary value in use.
// A colour is dirty while the two differ. Only red, green and blue are held;
// any other colour makes the accessors throw std::out_of_range, so owners
// check the colour first.
template<typename T>
class StagedColorValues
{
public:
    T stored(Global::Color color) const;
    T temporary(Global::Color color) const;
    void setStored(Global::Color color, T value);
    void setTemporary(Global::Color color, T value);

    bool isDirty(Global::Color color) const;
    // Any colour dirty, tested red, green, blue.
    bool isDirty() const;

private:
    static std::size_t slot(Global::Color color);

    std::array<T, 3> m_stored{};
    std::array<T, 3> m_temporary{};
};

extern template class StagedColorValues<int>;
extern template class StagedColorValues<unsigned int>;

#endif // STAGEDCOLORVALUES_H
