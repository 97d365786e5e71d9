#include "common/stagedcolorvalues.h"

#include <stdexcept>

#include "common/plaincolors.h"

template<typename T>
std::size_t StagedColorValues<T>::slot(Global::Color color)
{
    const int index = PlainColors::indexOf(color);
    if (index < 0)
        throw std::out_of_range("StagedColorValues: no value for this color");
    return static_cast<std::size_t>(index);
}

template<typename T>
T StagedColorValues<T>::stored(Global::Color color) const
{
    return m_stored[slot(color)];
}

template<typename T>
T StagedColorValues<T>::temporary(Global::Color color) const
{
    return m_temporary[slot(color)];
}

template<typename T>
void StagedColorValues<T>::setStored(Global::Color color, T value)
{
    m_stored[slot(color)] = value;
}

template<typename T>
void StagedColorValues<T>::setTemporary(Global::Color color, T value)
{
    m_temporary[slot(color)] = value;
}

template<typename T>
bool StagedColorValues<T>::isDirty(Global::Color color) const
{
    const std::size_t index = slot(color);
    return m_temporary[index] != m_stored[index];
}

template<typename T>
bool StagedColorValues<T>::isDirty() const
{
    for (Global::Color color : PlainColors::all()) {
        if (isDirty(color))
            return true;
    }
    return false;
}

template class StagedColorValues<int>;
template class StagedColorValues<unsigned int>;
